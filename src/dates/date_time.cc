#include "dates/date_time.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "text/strings.h"

namespace dates {

namespace {

// Year from which every date has day number 0. The ballot record marks a duration not yet
// fixed with year 9999, and such a date must compare below every real date.
constexpr std::uint16_t kFirstUncountedYear = 3000;

// February is listed with 29 days; IsLeapYear decides whether day 29 exists.
constexpr std::array<std::uint16_t, 12> kMonthLength = {31, 29, 31, 30, 31, 30,
                                                        31, 31, 30, 31, 30, 31};

// Day, month and hour fields are read from at most this many characters.
constexpr std::size_t kMaxFieldLength = 8;

// The instant fixed by TALLYRIX_NOW for the whole run.
bool clockFixed = false;
Date fixedDate;
Time fixedTime;
// The host's offset from UTC at InitClock, for ClockFromSignal.
long utcOffsetSeconds = 0;

bool IsLeapYear(std::uint32_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// REQUIRES: month in 1..12.
std::uint16_t MonthLength(std::uint32_t year, std::uint16_t month) {
  if (month == 2 && !IsLeapYear(year)) return 28;
  return kMonthLength[month - 1];
}

// The day number of 1 January of `year`, minus one. Year 0 is a leap year, and the floored
// count of leap years before it is -1, so 1.1.0 gets day number 0 and the numbers of year 0
// still run on without a gap into year 1.
std::int64_t DaysBeforeYear(std::int64_t year) {
  if (year == 0) return -1;
  const std::int64_t y = year - 1;
  return 365 * year + y / 4 - y / 100 + y / 400;
}

// Days of the months before `month` in `year`, never reading past the month table.
std::uint32_t DaysBeforeMonth(std::uint32_t year, std::uint16_t month) {
  std::uint32_t days = 0;
  for (std::uint16_t m = 1; m < month && m <= 12; ++m) days += MonthLength(year, m);
  return days;
}

// Leading blanks are skipped, then only digits may follow; the value must fit 16 bits. An
// empty or blank field is 0.
bool ConvertField(std::string_view field, std::uint16_t& value) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  std::uint32_t v = 0;
  for (; i < field.size(); ++i) {
    const char c = field[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
    if (v > 0xFFFF) return false;
  }
  value = static_cast<std::uint16_t>(v);
  return true;
}

// Splits off the field before the next sep (cut to its first 8 characters) and the sep.
bool TakeField(std::string_view& s, char sep, std::string_view& field) {
  const std::size_t at = s.find(sep);
  if (at == std::string_view::npos) return false;
  field = s.substr(0, std::min(at, kMaxFieldLength));
  s.remove_prefix(at + 1);
  return true;
}

// The last field runs to the first blank behind its leading blanks; what follows is ignored.
// Cutting at a leading blank instead would read "1. 3. 1997" as 1 March 2000.
std::string_view LastField(std::string_view s) {
  const std::size_t start = std::min(s.find_first_not_of(' '), s.size());
  return s.substr(0, s.find(' ', start));
}

std::uint16_t CompleteYear(std::uint16_t year) {
  if (year >= 100) return year;
  return static_cast<std::uint16_t>(year >= 81 ? 1900 + year : 2000 + year);
}

// 14 digits YYYYMMDDhhmmss naming a valid date and time of day.
bool ParseFixedInstant(std::string_view s, Date& d, Time& t) {
  return s.size() == 14 && ParseValidTimestamp(s, d, t);
}

std::tm HostLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

// The host's clock is asked for its local time once a second: nearly every mail reads the
// date and time, and many mails go in a second. hostSecond < 0: not asked since InitClock.
std::time_t hostSecond = -1;
Date hostDate;
Time hostTime;
// Counts the clock's readings that may differ from the one before, so that the texts of
// the one that ClockNowText formatted last are known to be still right.
std::uint64_t reading = 1;

void ReadHostClock() {
  const std::time_t now = std::time(nullptr);
  if (now == hostSecond) return;
  std::tm local{};
  localtime_r(&now, &local);
  hostSecond = now;
  ++reading;
  hostDate.year = static_cast<std::uint16_t>(local.tm_year + 1900);
  hostDate.month = static_cast<std::uint16_t>(local.tm_mon + 1);
  hostDate.day = static_cast<std::uint16_t>(local.tm_mday);
  hostTime.hour = static_cast<std::uint16_t>(local.tm_hour);
  hostTime.minute = static_cast<std::uint16_t>(local.tm_min);
  // A leap second is shown as the last second of its minute.
  hostTime.second = static_cast<std::uint16_t>(std::min(local.tm_sec, 59));
}

}  // namespace

bool operator==(const Date& a, const Date& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

bool operator==(const Time& a, const Time& b) {
  return a.hour == b.hour && a.minute == b.minute && a.second == b.second;
}

void InitClock() {
  clockFixed = false;
  hostSecond = -1;
  ++reading;
  utcOffsetSeconds = HostLocalTime().tm_gmtoff;
  const char* now = std::getenv("TALLYRIX_NOW");
  if (now == nullptr) return;
  Date d;
  Time t;
  if (!ParseFixedInstant(now, d, t)) return;
  fixedDate = d;
  fixedTime = t;
  clockFixed = true;
}

void GetDate(Date& d) {
  if (clockFixed) {
    d = fixedDate;
    return;
  }
  ReadHostClock();
  d = hostDate;
}

void GetTime(Time& t) {
  if (clockFixed) {
    t = fixedTime;
    return;
  }
  ReadHostClock();
  t = hostTime;
}

void ClockFromSignal(Date& d, Time& t) {
  if (clockFixed) {
    d = fixedDate;
    t = fixedTime;
    return;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t local = static_cast<std::int64_t>(now.tv_sec) + utcOffsetSeconds;
  const std::int64_t seconds = ((local % 86400) + 86400) % 86400;
  const std::int64_t days = (local - seconds) / 86400;
  DateFromDayNumber(static_cast<std::uint32_t>(DayNumber(Date{1970, 1, 1}) + days), d);
  t.hour = static_cast<std::uint16_t>(seconds / 3600);
  t.minute = static_cast<std::uint16_t>(seconds / 60 % 60);
  t.second = static_cast<std::uint16_t>(seconds % 60);
}

Date Today() {
  Date d;
  GetDate(d);
  return d;
}

Time Now() {
  Time t;
  GetTime(t);
  return t;
}

namespace {

// value in decimal with leading zeros to at least width digits, as "%0*u" would write it;
// every mail's closing line and every log stamp takes this path, so it avoids printf.
char* PutNumber(char* out, unsigned value, int width) {
  char digits[8];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (; width > n; --width) *out++ = '0';
  while (n > 0) *out++ = digits[--n];
  return out;
}

// Three numbers joined by sep; the widths of a date or a time of day.
std::string_view Joined(char (&buffer)[24], unsigned a, unsigned b, unsigned c, int lastWidth,
                        char sep) {
  char* out = PutNumber(buffer, a, 2);
  *out++ = sep;
  out = PutNumber(out, b, 2);
  *out++ = sep;
  out = PutNumber(out, c, lastWidth);
  return {buffer, static_cast<std::size_t>(out - buffer)};
}

}  // namespace

text::FixedText<11> DateToString(Date d, char sep) {
  char buffer[24];
  text::FixedText<11> s;
  text::Assign(s, Joined(buffer, d.day, d.month, d.year, 4, sep));
  return s;
}

text::FixedText<9> TimeToString(Time t, char sep) {
  char buffer[24];
  text::FixedText<9> s;
  text::Assign(s, Joined(buffer, t.hour, t.minute, t.second, 2, sep));
  return s;
}

const ClockText& ClockNowText() {
  static ClockText text;
  static std::uint64_t formatted = 0;  // the reading that text shows; 0 for none
  if (!clockFixed) ReadHostClock();
  if (formatted != reading) {
    text.date = DateToString(clockFixed ? fixedDate : hostDate, '.');
    text.time = TimeToString(clockFixed ? fixedTime : hostTime, ':');
    text::Assign(text.stamp, text.date);
    text::Append(text.stamp, "  ");
    text::Append(text.stamp, text.time);
    formatted = reading;
  }
  return text;
}

bool IsValidDate(Date d) {
  if (d.month < 1 || d.month > 12) return false;
  return d.day >= 1 && d.day <= MonthLength(d.year, d.month);
}

std::uint32_t DayNumber(Date d) {
  if (d.year >= kFirstUncountedYear) return 0;
  const std::int64_t n = DaysBeforeYear(d.year) + DaysBeforeMonth(d.year, d.month) + d.day;
  return n < 0 ? 0 : static_cast<std::uint32_t>(n);
}

void DateFromDayNumber(std::uint32_t n, Date& d) {
  // Day numbers grow by 146097 every 400 years; the estimate is off by a year at most.
  std::int64_t year = static_cast<std::int64_t>(n) * 400 / 146097;
  while (year > 0 && DaysBeforeYear(year) >= std::int64_t{n}) --year;
  while (DaysBeforeYear(year + 1) < std::int64_t{n}) ++year;
  if (year > 0xFFFF) {
    d = Date{0xFFFF, 12, 31};
    return;
  }
  std::uint32_t dayOfYear = static_cast<std::uint32_t>(n - DaysBeforeYear(year));
  std::uint16_t month = 1;
  while (month < 12 && dayOfYear > MonthLength(static_cast<std::uint32_t>(year), month)) {
    dayOfYear -= MonthLength(static_cast<std::uint32_t>(year), month);
    ++month;
  }
  d.year = static_cast<std::uint16_t>(year);
  d.month = month;
  d.day = static_cast<std::uint16_t>(dayOfYear);
}

Date AddDays(Date d, std::uint16_t n) {
  Date result;
  DateFromDayNumber(DayNumber(d) + n, result);
  return result;
}

bool ParseDate(std::string_view s, char sep, Date& d) {
  d = Date{};
  s = text::TrimmedView(s);
  std::string_view field;
  if (!TakeField(s, sep, field) || !ConvertField(field, d.day)) return false;
  if (!TakeField(s, sep, field) || !ConvertField(field, d.month)) return false;
  if (!ConvertField(LastField(s), d.year)) return false;
  d.year = CompleteYear(d.year);
  return IsValidDate(d);
}

bool ParseTime(std::string_view s, char sep, Time& t) {
  s = text::TrimmedView(s);
  std::string_view field;
  if (!TakeField(s, sep, field) || !ConvertField(field, t.hour)) return false;
  if (!TakeField(s, sep, field) || !ConvertField(field, t.minute)) return false;
  if (!ConvertField(LastField(s), t.second)) return false;
  return t.hour < 24 && t.minute < 60 && t.second < 60;
}

void ParseTimestamp(std::string_view s, Date& d, Time& t) {
  if (s.empty()) return;
  const auto field = [s](std::size_t from, std::size_t length, std::uint16_t& value) {
    const std::string_view part = from < s.size() ? s.substr(from, length) : "";
    if (!ConvertField(part, value)) value = 0;
  };
  field(0, 4, d.year);
  field(4, 2, d.month);
  field(6, 2, d.day);
  field(8, 2, t.hour);
  field(10, 2, t.minute);
  if (s.size() > 12) field(12, 2, t.second);
}

bool ParseValidTimestamp(std::string_view s, Date& d, Time& t) {
  if (s.size() != 12 && s.size() != 14) return false;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  t = Time{};
  ParseTimestamp(s, d, t);
  return IsValidDate(d) && t.hour < 24 && t.minute < 60 && t.second < 60;
}

}  // namespace dates
