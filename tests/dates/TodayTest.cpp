// TodayInfo from a fixed clock: every text form, yesterday across month and year ends, the
// ordinal suffixes, years of the 2000s, and the display clock with and without the US setting.
#include <gtest/gtest.h>

#include <string>

#include "FakePlatform.h"
#include "app/Run.h"
#include "dates/Today.h"

namespace vexa::dates {
namespace {

// Builds fixed moments and checks each text and number that MakeToday derives from them, so no
// result depends on the real clock. The helper At supplies the moment, MakeToday turns it into a
// TodayInfo, and the tests compare its fields with literals or with stamps from MakeMinuteStamp
// and StampOfText. The weekday is passed in by hand and has to fit the date wherever a day name is
// expected. The tests share no state and can run in any order.
platform::DateTime At(int year, int month, int day, int weekday, int hour, int minute) {
  return platform::DateTime{year, month, day, weekday, hour, minute, 33, 50};
}

TEST(TodayTest, FillsEveryFormOfAMay1995Morning) {
  const TodayInfo today = MakeToday(At(1995, 5, 21, 0, 9, 7), false);
  EXPECT_EQ(today.TodayYear, 95);
  EXPECT_EQ(today.TodayMonth, 5);
  EXPECT_EQ(today.TodayDay, 21);
  EXPECT_EQ(today.TodayWeekday, 0);
  EXPECT_EQ(today.NowHour, 9);
  EXPECT_EQ(today.NowMinute, 7);
  EXPECT_EQ(today.YesterdayMonth, 5);
  EXPECT_EQ(today.YesterdayDay, 20);
  EXPECT_EQ(today.DayText, "21");
  EXPECT_EQ(today.DateUS, "05/21/95");
  EXPECT_EQ(today.DateYMD, "95/05/21");
  EXPECT_EQ(today.ClockText, "09:07");
  EXPECT_EQ(today.ClockDisplay, "09:07");
  EXPECT_EQ(today.ClockCompare, "09:07");
  // Month and hour are padded with a blank, day and minute with a zero; the second of the two
  // blanks before the 9 is the hour's padding.
  EXPECT_EQ(today.LogLinePrefix, " 5-21  9:07");
  // (95 * 12 + 5) * 44640 + 21 * 1440 + 9 * 60 + 7 = 51143587; the seconds in At add nothing.
  EXPECT_EQ(today.NowStamp, 51143587);
  EXPECT_EQ(today.DayName, "Sunday");
  EXPECT_EQ(today.MonthName, "May");
  EXPECT_EQ(today.LongDate, "Sunday, 21st May 1995");
}

TEST(TodayTest, YearsOfThe2000sCarryTwoDigitYearTexts) {
  struct Case {
    platform::DateTime now;
    int todayYear;
    const char* dateUs;
    const char* dateYmd;
    const char* logPrefix;
    const char* longDate;
  };
  // TodayYear counts from 1900, so 2026 is 126, while the short texts keep only the last two
  // digits, 26. The year 2000 must give "00", not "100".
  const Case cases[] = {
      {At(2026, 12, 22, 2, 17, 52), 126, "12/22/26", "26/12/22", "12-22 17:52",
       "Tuesday, 22nd December 2026"},
      {At(2000, 1, 1, 6, 0, 0), 100, "01/01/00", "00/01/01", " 1-01  0:00",
       "Saturday, 1st January 2000"},
      {At(2009, 10, 3, 6, 23, 5), 109, "10/03/09", "09/10/03", "10-03 23:05",
       "Saturday, 3rd October 2009"},
      {At(1999, 12, 31, 5, 23, 59), 99, "12/31/99", "99/12/31", "12-31 23:59",
       "Friday, 31st December 1999"},
  };
  for (const Case& c : cases) {
    const TodayInfo today = MakeToday(c.now, false);
    EXPECT_EQ(today.TodayYear, c.todayYear) << c.longDate;
    EXPECT_EQ(today.DateUS, c.dateUs) << c.longDate;
    EXPECT_EQ(today.DateYMD, c.dateYmd) << c.longDate;
    EXPECT_EQ(today.LogLinePrefix, c.logPrefix) << c.longDate;
    EXPECT_EQ(today.LongDate, c.longDate);
    EXPECT_EQ(today.NowStamp,
              MakeMinuteStamp(c.now.year, c.now.month, c.now.day, c.now.hour, c.now.minute));
    // The logon stamp is built from DateYMD and the clock: it must meet NowStamp.
    EXPECT_EQ(StampOfText(today.DateYMD + "@" + today.ClockText), today.NowStamp) << c.longDate;
  }
}

TEST(TodayTest, YesterdayAcrossMonthAndYearEnds) {
  struct Case {
    int year;
    int month;
    int day;
    int yesterdayMonth;
    int yesterdayDay;
  };
  // 2000 is a leap year because 400 divides it; 2100 is not, so the day before its 1 March is 28
  // February.
  const Case cases[] = {
      {1996, 3, 1, 2, 29}, {1995, 3, 1, 2, 28},    {2024, 3, 1, 2, 29},  {2026, 3, 1, 2, 28},
      {2000, 3, 1, 2, 29}, {2100, 3, 1, 2, 28},    {2026, 1, 1, 12, 31}, {2026, 5, 1, 4, 30},
      {2026, 8, 1, 7, 31}, {2026, 12, 22, 12, 21}, {2026, 1, 2, 1, 1},
  };
  // Only month and day are compared, so the weekday can stay 0 for every date.
  for (const Case& c : cases) {
    const TodayInfo today = MakeToday(At(c.year, c.month, c.day, 0, 12, 0), false);
    EXPECT_EQ(today.YesterdayMonth, c.yesterdayMonth) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(today.YesterdayDay, c.yesterdayDay) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(TodayTest, OrdinalSuffixes) {
  struct Case {
    int day;
    const char* expected;
  };
  // 11, 12 and 13 take "th" despite their last digits, while 21, 22 and 23 go back to "st", "nd"
  // and "rd".
  const Case cases[] = {
      {1, "Monday, 1st June 2026"},     {2, "Tuesday, 2nd June 2026"},
      {3, "Wednesday, 3rd June 2026"},  {4, "Thursday, 4th June 2026"},
      {11, "Thursday, 11th June 2026"}, {12, "Friday, 12th June 2026"},
      {13, "Saturday, 13th June 2026"}, {21, "Sunday, 21st June 2026"},
      {22, "Monday, 22nd June 2026"},   {23, "Tuesday, 23rd June 2026"},
      {30, "Tuesday, 30th June 2026"},
  };
  for (const Case& c : cases) {
    // Sunday is 0, so day 21 gives 21 % 7 = 0, a Sunday.
    const int weekday = c.day % 7;  // 1 June 2026 is a Monday
    EXPECT_EQ(MakeToday(At(2026, 6, c.day, weekday, 8, 0), false).LongDate, c.expected);
  }
  EXPECT_EQ(MakeToday(At(2026, 12, 31, 4, 8, 0), false).LongDate, "Thursday, 31st December 2026");
}

TEST(TodayTest, DisplayClockFollowsTheUsSetting) {
  const platform::DateTime midnight = At(2026, 12, 22, 2, 0, 5);
  EXPECT_EQ(MakeToday(midnight, false).ClockDisplay, "00:05");
  // Only the display form turns hour 00 into 24; ClockCompare keeps "00:05", which as text sorts
  // before the day's later times.
  EXPECT_EQ(MakeToday(midnight, true).ClockDisplay, "24:05");
  EXPECT_EQ(MakeToday(midnight, true).ClockCompare, "00:05");
  EXPECT_EQ(MakeToday(midnight, true).ClockText, "00:05");
  EXPECT_EQ(MakeToday(At(2026, 12, 22, 2, 14, 30), true).ClockDisplay, "14:30");
}

}  // namespace
}  // namespace vexa::dates
