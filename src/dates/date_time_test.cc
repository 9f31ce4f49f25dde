/*
 * Checks the calendar arithmetic, the text forms, the parsers and the clock against tables of
 * inputs, a second calendar written out in the test, and the host's local time. The calendar, text
 * and parser tests depend on nothing but their arguments. The clock tests share state of the whole
 * process: TALLYRIX_NOW and the clock that InitClock derives from it. They change the environment
 * first, call InitClock next and read the clock last, and the ClockTest fixture undoes this after
 * each test. Where the host's clock is running, readings taken before and after bracket the value
 * under test.
 */
#include "dates/date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace dates {
namespace {

// Both overloads serve failure messages only. They pad nothing and check nothing, so an invalid
// value such as {1997, 0, 16} is shown field by field as 16.0.1997.
std::string Show(Date d) {
  return std::to_string(d.day) + "." + std::to_string(d.month) + "." + std::to_string(d.year);
}

std::string Show(Time t) {
  return std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second);
}

// The distance between two day numbers must equal the distance in the calendar. The end of
// February is where the leap year rules show: from 28.2.1996 to 1.3.1996 it is 2 days, from
// 28.2.2100 to 1.3.2100 it is 1.
TEST(DayNumberTest, CountsEveryCalendarDayOnce) {
  struct Case {
    Date before, after;
  };
  const Case cases[] = {
      {{1996, 2, 28}, {1996, 3, 1}},  // leap year: 29 February between
      {{1997, 2, 28}, {1997, 3, 1}},  //
      {{2000, 2, 28}, {2000, 3, 1}},  // divisible by 400: leap year
      {{2100, 2, 28}, {2100, 3, 1}},  // divisible by 100 only: no leap year
  };
  // Matched to the cases by index, so a new case needs its number at the same place.
  const std::uint32_t expected[] = {2, 1, 2, 1};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(DayNumber(cases[i].after) - DayNumber(cases[i].before), expected[i])
        << Show(cases[i].before);
  }
  // 365 * 1997 + 484 leap years before + 212 days of January to July + 16.
  EXPECT_EQ(DayNumber({1997, 8, 16}), 729617u);
}

// Walks every day from 1.1.0 to 31.12.2999 with its own calendar and checks that the day
// numbers run on without gap and that DateFromDayNumber inverts each one.
TEST(DayNumberTest, DateFromDayNumberInvertsEveryDateBeforeTheYear3000) {
  const std::uint16_t lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::uint32_t previous = DayNumber({0, 1, 1});
  EXPECT_EQ(previous, 0u);
  // The limit of 5 is tested once per year, so a calendar that is wrong throughout ends the walk
  // after the first bad year, not after the fifth bad day.
  int failures = 0;
  for (std::uint16_t year = 0; year < 3000 && failures < 5; ++year) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    for (std::uint16_t month = 1; month <= 12; ++month) {
      // The bool adds 0 or 1: February of a leap year has 28 + 1 = 29 days, and other months keep
      // their table value.
      const int length = lengths[month - 1] + (month == 2 && leap);
      for (std::uint16_t day = 1; day <= length; ++day) {
        const Date d{year, month, day};
        const std::uint32_t n = DayNumber(d);
        Date back;
        DateFromDayNumber(n, back);
        // The first day has no predecessor: previous already holds its own number 0, so n ==
        // previous + 1 would fail there.
        const bool inOrder = (year == 0 && month == 1 && day == 1) || n == previous + 1;
        if (!inOrder || !(back == d)) {
          ADD_FAILURE() << Show(d) << " has day number " << n << ", back " << Show(back);
          ++failures;
        }
        // Set after a failure as well, so a single gap is reported once and the walk goes on from
        // the number actually returned.
        previous = n;
      }
    }
  }
}

// Callers that compare day numbers meet 0 both for 1.1.0 and for years from 3000 on, so the result
// does not tell them apart. The last check pins the other side of the limit: the end of 2999 is
// still counted normally.
TEST(DayNumberTest, YearsFrom3000HaveDayNumberZero) {
  EXPECT_EQ(DayNumber({3000, 1, 1}), 0u);
  EXPECT_EQ(DayNumber({9999, 12, 31}), 0u);
  // A duration not yet fixed (year 9999) compares below every real date.
  EXPECT_LT(DayNumber({9999, 1, 1}), DayNumber({1, 1, 1}));
  EXPECT_GT(DayNumber({2999, 12, 31}), DayNumber({2999, 12, 30}));
}

TEST(DayNumberTest, MonthOutsideTheYearStaysInsideTheMonthTable) {
  // Month 0 counts no month before it, month 13 and beyond all twelve.
  EXPECT_EQ(DayNumber({1997, 0, 1}), DayNumber({1997, 1, 1}));
  // Twelve full months of 1997 are 365 days, so day 1 of month 13 falls on 1.1.1998. A month of
  // 65535 must give the same and not index past the table of months.
  EXPECT_EQ(DayNumber({1997, 13, 1}), DayNumber({1998, 1, 1}));
  EXPECT_EQ(DayNumber({1997, 65535, 1}), DayNumber({1998, 1, 1}));
}

// Covers the ends of a month, a year and a leap year. 20.2.1996 plus 14 takes 9 days to reach 29
// February and 5 more to reach 5 March; 1.1.2000 plus 366 is exactly one leap year. Adding 0 must
// return the date unchanged.
TEST(DayNumberTest, AddDays) {
  struct Case {
    Date from;
    std::uint16_t days;
    Date to;
  };
  const Case cases[] = {
      {{1996, 2, 20}, 14, {1996, 3, 5}},    {{1996, 12, 20}, 14, {1997, 1, 3}},
      {{1996, 12, 17}, 14, {1996, 12, 31}}, {{1999, 12, 31}, 0, {1999, 12, 31}},
      {{1999, 12, 31}, 1, {2000, 1, 1}},    {{2000, 1, 1}, 366, {2001, 1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddDays(c.from, c.days), c.to) << Show(c.from) << " + " << c.days;
  }
}

TEST(DayNumberTest, DayNumbersBeyondTheYear65535StopAtItsLastDay) {
  Date d;
  // The largest 32-bit number lies millions of years ahead, far more than the 16-bit year can
  // hold. The result must stop at the last day and not wrap to a small year.
  DateFromDayNumber(0xFFFFFFFFu, d);
  EXPECT_EQ(d, (Date{65535, 12, 31}));
}

TEST(IsValidDateTest, Table) {
  struct Case {
    Date d;
    bool valid;
  };
  // 1900 and 2000 separate the rules for 100 and 400. Month 0, day 0 and month 65535 must be
  // refused, while year 0 is a valid year.
  const Case cases[] = {
      {{2000, 2, 29}, true},  {{1900, 2, 29}, false},    {{1996, 2, 29}, true},
      {{1997, 2, 29}, false}, {{1997, 1, 0}, false},     {{1997, 0, 1}, false},
      {{1997, 13, 1}, false}, {{1997, 65535, 1}, false}, {{0, 1, 1}, true},
      {{1997, 4, 30}, true},  {{1997, 4, 31}, false},    {{1997, 12, 31}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidDate(c.d), c.valid) << Show(c.d);
}

// Day and month are padded to two digits and the year to four. A five-digit year makes eleven
// characters, which take all of FixedText<11> and leave no byte for a NUL, so view() has to end at
// the array's size.
TEST(TextFormTest, DateAndTime) {
  EXPECT_EQ(DateToString({1997, 3, 5}, '.').view(), "05.03.1997");
  EXPECT_EQ(DateToString({0, 1, 1}, '.').view(), "01.01.0000");
  EXPECT_EQ(DateToString({2024, 12, 31}, '/').view(), "31/12/2024");
  EXPECT_EQ(TimeToString({7, 8, 9}, ':').view(), "07:08:09");
  EXPECT_EQ(TimeToString({9, 5, 0}, ':').view(), "09:05:00");
  EXPECT_EQ(TimeToString({23, 59, 59}, '.').view(), "23.59.59");
  // A five-digit year fills the text completely.
  EXPECT_EQ(DateToString({65535, 1, 2}, '.').view(), "02.01.65535");
}

TEST(ParseDateTest, Table) {
  struct Case {
    const char* input;
    bool ok;
    Date d;
  };
  // The century is chosen at 80/81: 80 becomes 2080 and 81 becomes 1981, while 100 is taken as it
  // stands. An empty year counts as 0 and so gives 2000, but the second separator is required:
  // "1.3." parses and "1.3" does not. Text after a blank behind the year is ignored.
  const Case cases[] = {
      {"1.3.97", true, {1997, 3, 1}},
      {" 01.03.1997", true, {1997, 3, 1}},
      {"1.3.1997 bis Mitternacht", true, {1997, 3, 1}},
      {"1.3.", true, {2000, 3, 1}},
      {"15.03.80", true, {2080, 3, 15}},
      {"15.03.81", true, {1981, 3, 15}},
      {"15.03.0", true, {2000, 3, 15}},
      {"15.03.99", true, {1999, 3, 15}},
      {"15.03.100", true, {100, 3, 15}},
      {"1. 3. 1997", true, {1997, 3, 1}},   // blanks before a field are skipped
      {"1.3.1997   ", true, {1997, 3, 1}},  //
      {"1.13.1997", false, {}},
      {"31.4.1997", false, {}},
      {"29.2.1997", false, {}},
      {"1-3-1997", false, {}},
      {"1.3", false, {}},
      {"1.3.199x", false, {}},
      {"1 .3.1997", false, {}},  // a blank behind the digits is not a number
      {"1.3.65536", false, {}},  // does not fit 16 bits
      {"", false, {}},
  };
  for (const Case& c : cases) {
    // Starts from a valid date that no case expects, so a parser that reports success without
    // storing its result is caught. After a failure d is not examined.
    Date d{1, 1, 1};
    EXPECT_EQ(ParseDate(c.input, '.', d), c.ok) << '"' << c.input << '"';
    if (c.ok) {
      EXPECT_EQ(d, c.d) << '"' << c.input << '"' << " gave " << Show(d);
    }
  }
}

// The day field here is "00000001xyz". Its first eight characters read as 1 and the letters behind
// them are dropped, whereas a letter within the first eight would make the field invalid.
TEST(ParseDateTest, DayAndMonthAreReadFromTheirFirstEightCharacters) {
  Date d;
  EXPECT_TRUE(ParseDate("00000001xyz.3.1997", '.', d));
  EXPECT_EQ(d, (Date{1997, 3, 1}));
}

TEST(ParseTimeTest, Table) {
  struct Case {
    const char* input;
    bool ok;
    Time t;
  };
  // Both separators are required, though the second may be empty: "0:0:" is midnight and "12:30"
  // fails. As with dates, blanks before a field are skipped and text after a blank behind the last
  // field is ignored.
  const Case cases[] = {
      {"07:08:09 ja nein ja", true, {7, 8, 9}},
      {"7:8:9", true, {7, 8, 9}},
      {"  23:59:59  ", true, {23, 59, 59}},
      {"0:0:", true, {0, 0, 0}},
      {"7: 8: 9", true, {7, 8, 9}},
      {"24:00:00", false, {}},
      {"12:60:00", false, {}},
      {"12:00:60", false, {}},
      {"12:30", false, {}},
      {"12.30.00", false, {}},
      {"1x:30:00", false, {}},
  };
  for (const Case& c : cases) {
    Time t;
    EXPECT_EQ(ParseTime(c.input, ':', t), c.ok) << '"' << c.input << '"';
    if (c.ok) {
      EXPECT_EQ(t, c.t) << '"' << c.input << '"' << " gave " << Show(t);
    }
  }
}

TEST(ParseTimeTest, FieldsKeepTheirValueUntilSet) {
  Time t{1, 2, 3};
  // The hour is stored before the rest is examined. With no second separator the 30 is never
  // stored as the minute, so {1, 2, 3} becomes {12, 2, 3} although the call fails.
  EXPECT_FALSE(ParseTime("12:30", ':', t));
  EXPECT_EQ(t, (Time{12, 2, 3}));
  t = Time{1, 2, 3};
  // Here both separators are present, but "3x" is no number: parsing stops at the minute, again
  // with only the hour changed.
  EXPECT_FALSE(ParseTime("12:3x:00", ':', t));
  EXPECT_EQ(t, (Time{12, 2, 3}));
}

TEST(ParseTimestampTest, Table) {
  struct Case {
    const char* input;
    Date d;
    Time t;
  };
  // Nonzero values in each field make a field that was kept distinguishable from one that was set
  // to 0.
  const Date oldDate{1, 2, 3};
  const Time oldTime{4, 5, 6};
  const Case cases[] = {
      {"19970816123456", {1997, 8, 16}, {12, 34, 56}},
      {"199708161234", {1997, 8, 16}, {12, 34, 6}},  // the second stays
      {"", oldDate, oldTime},                        // nothing changes
      {"1997AB161234", {1997, 0, 16}, {12, 34, 6}},  // a field that is no number is 0
      {"19970816", {1997, 8, 16}, {0, 0, 6}},        // missing fields are empty: 0
      {"1997081612345", {1997, 8, 16}, {12, 34, 5}},
  };
  // The second is the exception among missing fields: "19970816" sets hour and minute to 0 but
  // leaves the second at 6. A 13th digit alone is read as a one-digit second, so "1997081612345"
  // gives 5.
  for (const Case& c : cases) {
    Date d = oldDate;
    Time t = oldTime;
    ParseTimestamp(c.input, d, t);
    EXPECT_EQ(d, c.d) << '"' << c.input << '"' << " gave " << Show(d);
    EXPECT_EQ(t, c.t) << '"' << c.input << '"' << " gave " << Show(t);
  }
}

// Only a stamp that names a real instant is one; the rest is left to the caller's clock.
TEST(ParseValidTimestampTest, Table) {
  struct Case {
    const char* input;
    bool valid;
    Date d;
    Time t;
  };
  const Case cases[] = {
      {"20240229235959", true, {2024, 2, 29}, {23, 59, 59}},
      {"202403042359", true, {2024, 3, 4}, {23, 59, 0}},  // without seconds: the full minute
      {"199713051100", false, {}, {}},                    // month 13
      {"199702301100", false, {}, {}},                    // 30 February
      {"199702291100", false, {}, {}},                    // no leap year
      {"199708162400", false, {}, {}},
      {"199708161260", false, {}, {}},
      {"19970816123460", false, {}, {}},
      {"1997O8161234", false, {}, {}},  // a letter O
      {"19970816 234", false, {}, {}},
      {"2024030423", false, {}, {}},  // too short
      {"1997081612345", false, {}, {}},
      {"199708161234567", false, {}, {}},
      {"", false, {}, {}},
  };
  for (const Case& c : cases) {
    // The old second of 6 matters for the 12-digit stamp: this parser must write 0 there, where
    // ParseTimestamp would keep the 6.
    Date d{1, 2, 3};
    Time t{4, 5, 6};
    EXPECT_EQ(ParseValidTimestamp(c.input, d, t), c.valid) << '"' << c.input << '"';
    // After FALSE the contents of d and t are unspecified, so comparing them would test something
    // the function does not promise.
    if (!c.valid) continue;
    EXPECT_EQ(d, c.d) << '"' << c.input << '"' << " gave " << Show(d);
    EXPECT_EQ(t, c.t) << '"' << c.input << '"' << " gave " << Show(t);
  }
}

class ClockTest : public testing::Test {
 protected:
  // The variable has to go before InitClock runs, since it is read only there. Otherwise the fixed
  // instant would stay in force for later tests in the same process.
  void TearDown() override {
    ::unsetenv("TALLYRIX_NOW");
    InitClock();
  }

  // The host's clock may move on to the next day or hour while the test reads it.
  static void ExpectHostClock() {
    // The order is essential: the clock is read between the two host readings, so its date and
    // hour must match one of them even when midnight or a full hour passes in between. Minutes and
    // seconds are not compared.
    const std::tm before = HostTime();
    const Date d = Today();
    const Time t = Now();
    const std::tm after = HostTime();
    EXPECT_TRUE(d == DateOf(before) || d == DateOf(after)) << Show(d);
    EXPECT_TRUE(t.hour == before.tm_hour || t.hour == after.tm_hour) << Show(t);
  }

  static std::tm HostTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
  }

  // std::tm counts years from 1900 and months from 0: tm_year 97 and tm_mon 7 stand for August
  // 1997.
  static Date DateOf(const std::tm& local) {
    return {static_cast<std::uint16_t>(local.tm_year + 1900),
            static_cast<std::uint16_t>(local.tm_mon + 1),
            static_cast<std::uint16_t>(local.tm_mday)};
  }
};

TEST_F(ClockTest, FixedInstantHoldsForTheWholeRun) {
  ::setenv("TALLYRIX_NOW", "19970816123456", 1);
  InitClock();
  // The second round shows that reading the clock does not advance it, and that GetDate and Today,
  // like GetTime and Now, agree.
  for (int i = 0; i < 2; ++i) {
    Date d;
    Time t;
    GetDate(d);
    GetTime(t);
    EXPECT_EQ(d, (Date{1997, 8, 16}));
    EXPECT_EQ(t, (Time{12, 34, 56}));
    EXPECT_EQ(Today(), d);
    EXPECT_EQ(Now(), t);
  }
}

TEST_F(ClockTest, InvalidOrMissingInstantFallsBackToTheHostClock) {
  const char* invalid[] = {
      "1997081612345",    // 13 digits
      "199708161234567",  // 15 digits
      "19971316123456",   // month 13
      "19970230123456",   // 30 February
      "19970816243456",   // hour 24
      "19970816126000",   // minute 60
      "1997081612345x",   //
      "",
  };
  for (const char* value : invalid) {
    ::setenv("TALLYRIX_NOW", value, 1);
    InitClock();
    SCOPED_TRACE(value);
    // The nonempty values start with 1997, so this catches a clock that accepted part of an
    // invalid value.
    EXPECT_NE(Today().year, 1997);
    ExpectHostClock();
  }
  ::unsetenv("TALLYRIX_NOW");
  // An unset variable is a different case from the empty string, the last value of the loop.
  InitClock();
  ExpectHostClock();
}

// The clock of a signal handler, built without the time zone functions, shows what the
// clock shows: the fixed instant, or the host's local time to the minute.
TEST_F(ClockTest, TheClockOfASignalHandlerIsTheRunsClock) {
  ::setenv("TALLYRIX_NOW", "19970816123456", 1);
  InitClock();
  Date d;
  Time t;
  ClockFromSignal(d, t);
  EXPECT_EQ(d, (Date{1997, 8, 16}));
  EXPECT_EQ(t, (Time{12, 34, 56}));
  // The zones cover no offset, one east of UTC with summer time, one west of it, and one with a
  // half hour. In a POSIX TZ string the sign is reversed: IST-5:30 is ahead of UTC, so the minute
  // goes wrong if only whole hours are applied.
  for (const char* zone : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT", "IST-5:30"}) {
    SCOPED_TRACE(zone);
    ::setenv("TZ", zone, 1);
    ::tzset();
    ::unsetenv("TALLYRIX_NOW");
    // Must follow tzset, because the offset used by ClockFromSignal is taken here and not at the
    // call.
    InitClock();
    const std::tm before = HostTime();
    ClockFromSignal(d, t);
    const std::tm after = HostTime();
    EXPECT_TRUE(d == DateOf(before) || d == DateOf(after)) << Show(d);
    EXPECT_TRUE((t.hour == before.tm_hour && t.minute == before.tm_min) ||
                (t.hour == after.tm_hour && t.minute == after.tm_min))
        << Show(t);
  }
  ::unsetenv("TZ");
  ::tzset();
}

TEST_F(ClockTest, InitClockForgetsAnInstantThatIsGone) {
  ::setenv("TALLYRIX_NOW", "19970816123456", 1);
  InitClock();
  ::unsetenv("TALLYRIX_NOW");
  InitClock();
  EXPECT_NE(Today().year, 1997);
}

// The texts are kept from one reading to the next: each clock that InitClock sets shows
// its own, the host's among them.
TEST_F(ClockTest, ClockTextsAreThoseOfTheClockNow) {
  // The empty string is ignored by InitClock, so the third pass runs on the host's clock after two
  // fixed ones and would expose texts left over from them.
  for (const char* instant : {"19970816123456", "20011231235959", ""}) {
    ::setenv("TALLYRIX_NOW", instant, 1);
    InitClock();
    SCOPED_TRACE(instant);
    // The second round asks again with the clock unchanged or barely moved, which is when the kept
    // text may be returned without formatting.
    for (int i = 0; i < 2; ++i) {
      // On the host's clock a second may pass between these readings and ClockNowText, so the text
      // may match either the reading before it or one taken after it.
      const Date before = Today();
      const Time beforeTime = Now();
      const ClockText& text = ClockNowText();
      const std::string date(text.date.view());
      const std::string time(text.time.view());
      EXPECT_TRUE(date == DateToString(before, '.').view() ||
                  date == DateToString(Today(), '.').view())
          << date;
      EXPECT_TRUE(time == TimeToString(beforeTime, ':').view() ||
                  time == TimeToString(Now(), ':').view())
          << time;
    }
  }
  EXPECT_NE(ClockNowText().date.view(), "31.12.2001");
}

}  // namespace
}  // namespace dates
