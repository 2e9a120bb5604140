// MinuteStamp: made from numbers, from stamp texts and from DOS file times, and its ordering
// across month and year ends and into the 2000s.
#include <gtest/gtest.h>

#include <cstdint>

#include "dates/Today.h"

namespace vexa::dates {
namespace {

constexpr MinuteStamp kMay21At907 = 51143587;

// A DOS packed file date and time: date in the high word, time in the low word.
uint32_t PackedFileTime(int year, int month, int day, int hour, int minute, int second) {
  const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  const uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return (date << 16) | time;
}

TEST(MinuteStampTest, MakeMinuteStampTakesFullYearsAndYearsFrom1900) {
  EXPECT_EQ(MakeMinuteStamp(1995, 5, 21, 9, 7), kMay21At907);
  EXPECT_EQ(MakeMinuteStamp(95, 5, 21, 9, 7), kMay21At907);
  EXPECT_EQ(MakeMinuteStamp(1995, 5, 21, 24, 7), MakeMinuteStamp(1995, 5, 21, 0, 7));
  EXPECT_EQ(MakeMinuteStamp(0, 0, 0, 0, 0), 0);
  EXPECT_EQ(MakeMinuteStamp(2026, 12, 22, 17, 52), MakeMinuteStamp(126, 12, 22, 17, 52));
  EXPECT_EQ(MakeMinuteStamp(126, 12, 22, 17, 52),
            (126 * 12 + 12) * 44640 + 22 * 1440 + 17 * 60 + 52);
}

TEST(MinuteStampTest, StampsOrderMomentsAcrossMonthAndYearEnds) {
  const MinuteStamp moments[] = {
      MakeMinuteStamp(1999, 12, 31, 23, 59), MakeMinuteStamp(2000, 1, 1, 0, 0),
      MakeMinuteStamp(2000, 2, 29, 23, 59),  MakeMinuteStamp(2000, 3, 1, 0, 0),
      MakeMinuteStamp(2025, 12, 31, 23, 59), MakeMinuteStamp(2026, 1, 1, 0, 0),
      MakeMinuteStamp(2026, 1, 31, 23, 59),  MakeMinuteStamp(2026, 2, 1, 0, 0),
      MakeMinuteStamp(2079, 12, 31, 23, 59),
  };
  for (size_t i = 1; i < std::size(moments); ++i) {
    EXPECT_LT(moments[i - 1], moments[i]) << "moment " << i;
  }
}

TEST(MinuteStampTest, StampOfTextReadsFiveFields) {
  struct Case {
    const char* text;
    MinuteStamp expected;
  };
  const Case cases[] = {
      {"95/05/21  9:07", kMay21At907},
      {"95.05-21.09:07", kMay21At907},
      {"95/05/21@ 9:07", kMay21At907},
      // A field that is not a number counts as 0.
      {"95/ab/21 09:07", MakeMinuteStamp(95, 0, 21, 9, 7)},
      {"95/05/21 09:x7", MakeMinuteStamp(95, 5, 21, 9, 0)},
      // A short text leaves the missing fields at 0.
      {"95/05/21", MakeMinuteStamp(95, 5, 21, 0, 0)},
      {"", 0},
      // Two-digit years below 80 are in the 2000s.
      {"26/12/22 17:52", MakeMinuteStamp(2026, 12, 22, 17, 52)},
      {"00/01/01 00:00", MakeMinuteStamp(2000, 1, 1, 0, 0)},
      {"79/06/01 12:00", MakeMinuteStamp(2079, 6, 1, 12, 0)},
      {"80/06/01 12:00", MakeMinuteStamp(1980, 6, 1, 12, 0)},
      {"99/12/31 23:59", MakeMinuteStamp(1999, 12, 31, 23, 59)},
      // A year field that is not a number stays 0 rather than becoming 2000.
      {"xx/01/01 00:00", MakeMinuteStamp(0, 1, 1, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(StampOfText(c.text), c.expected) << "'" << c.text << "'";
  EXPECT_LT(StampOfText("99/12/31 23:59"), StampOfText("00/01/01 00:00"));
}

TEST(MinuteStampTest, StampOfFileTimeDropsTheSeconds) {
  EXPECT_EQ(StampOfFileTime(PackedFileTime(1995, 5, 21, 9, 7, 58)), kMay21At907);
  EXPECT_EQ(StampOfFileTime(PackedFileTime(2026, 12, 22, 17, 52, 0)),
            MakeMinuteStamp(2026, 12, 22, 17, 52));
  EXPECT_EQ(StampOfFileTime(PackedFileTime(1980, 1, 1, 0, 0, 0)), MakeMinuteStamp(80, 1, 1, 0, 0));
  EXPECT_EQ(StampOfFileTime(PackedFileTime(2107, 12, 31, 23, 59, 58)),
            MakeMinuteStamp(2107, 12, 31, 23, 59));
  // A file written in 2026 compares with a stamp text of the same moment.
  EXPECT_EQ(StampOfFileTime(PackedFileTime(2026, 3, 1, 8, 0, 0)), StampOfText("26/03/01 08:00"));
}

// A clock time later than now is yesterday's, across a month's and a year's end too.
TEST(MinuteStampTest, RecentClockTimesLaterThanNowAreYesterdays) {
  const struct {
    platform::DateTime now;
    const char* clock;
    MinuteStamp expected;
  } cases[] = {
      {{2026, 12, 24, 4, 0, 10, 0, 0}, "23:50", MakeMinuteStamp(2026, 12, 23, 23, 50)},
      {{2026, 12, 24, 4, 0, 10, 0, 0}, " 0:05", MakeMinuteStamp(2026, 12, 24, 0, 5)},
      {{2026, 12, 24, 4, 0, 10, 0, 0}, "00:10", MakeMinuteStamp(2026, 12, 24, 0, 10)},
      {{2026, 3, 1, 0, 0, 1, 0, 0}, "23:59", MakeMinuteStamp(2026, 2, 28, 23, 59)},
      {{2027, 1, 1, 5, 0, 2, 0, 0}, "22:00", MakeMinuteStamp(2026, 12, 31, 22, 0)},
      {{2026, 12, 24, 4, 18, 0, 0, 0}, "17:05", MakeMinuteStamp(2026, 12, 24, 17, 5)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StampOfRecentClock(MakeToday(c.now, false), c.clock), c.expected)
        << c.now.month << "/" << c.now.day << " " << c.clock;
  }
}

}  // namespace
}  // namespace vexa::dates
