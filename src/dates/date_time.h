// Calendar dates and times of day of the local clock, their text forms, day numbers and the
// parsers for what users type.
#ifndef TALLYRIX_DATES_DATE_TIME_H_
#define TALLYRIX_DATES_DATE_TIME_H_

#include <cstdint>
#include <string_view>

#include "text/fixed_text.h"

namespace dates {

// Field order is part of the data file (inside the ballot record).
struct Date {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t day = 0;
};

struct Time {
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
};

bool operator==(const Date& a, const Date& b);
bool operator==(const Time& a, const Time& b);

// The clock: TALLYRIX_NOW (YYYYMMDDhhmmss) fixes it for the whole run; otherwise the host's
// local time.
// InitClock reads TALLYRIX_NOW; start-up and tests call it before the clock is used. A value
// that is not 14 digits of a valid date and time of day is ignored.
void InitClock();
void GetDate(Date& d);
void GetTime(Time& t);
Date Today();
Time Now();
// The same clock for a signal handler, without the locks of the host's time zone functions:
// the host's offset from UTC is taken as it was at InitClock.
void ClockFromSignal(Date& d, Time& t);

// "DD.MM.YYYY" with sep ".", "HH:MM:SS" with sep ":".
text::FixedText<11> DateToString(Date d, char sep);
text::FixedText<9> TimeToString(Time t, char sep);

// The clock now in its text forms, DateToString(Today(), '.') and TimeToString(Now(), ':'),
// formatted anew only when the clock has moved on: every reply shows them.
struct ClockText {
  text::FixedText<11> date;
  text::FixedText<9> time;
  text::FixedText<24> stamp;  // date, two blanks, time: the log's and a mail's last line
};
const ClockText& ClockNowText();

bool IsValidDate(Date d);
// 0 for a year of 3000 or later (and for 1.1.0). Month 0 has no month before it, a month
// above 12 has all twelve.
std::uint32_t DayNumber(Date d);
// The exact inverse of DayNumber below the year 3000; numbers beyond the year 65535 give
// 31.12.65535.
void DateFromDayNumber(std::uint32_t n, Date& d);
Date AddDays(Date d, std::uint16_t n);

bool ParseDate(std::string_view s, char sep, Date& d);
// t is not cleared first: a field keeps its value until it is set.
bool ParseTime(std::string_view s, char sep, Time& t);
// A non-numeric field is left at 0.
void ParseTimestamp(std::string_view s, Date& d, Time& t);
// A mail's date stamp that names an instant: 12 or 14 digits, YYYYMMDDhhmm and optionally ss
// (0 without), of a valid date and time of day. FALSE for anything else, d and t then
// unspecified.
bool ParseValidTimestamp(std::string_view s, Date& d, Time& t);

}  // namespace dates

#endif  // TALLYRIX_DATES_DATE_TIME_H_
