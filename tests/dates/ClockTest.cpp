// The clock-text helpers: two-character fields, display clocks with and without the US
// setting, and comparison keys.
#include <gtest/gtest.h>

#include <string>

#include "dates/Clock.h"
#include "dates/Today.h"

namespace vexa::dates {
namespace {

TEST(ClockTest, TwoDigitsPadsOrCuts) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"5", "05"}, {"12", "12"}, {"123", "12"}, {"", "0"}, {" 9", " 9"}, {"0", "00"}, {"ab", "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(TwoDigits(c.text), c.expected) << "'" << c.text << "'";
}

TEST(ClockTest, FormatClockAndClockKey) {
  struct Case {
    std::string clock;
    std::string notUs;
    std::string us;
    std::string key;
  };
  const Case cases[] = {
      {"24:05", "00:05", "24:05", "00:05"},
      {"00:05", "00:05", "24:05", "00:05"},
      {"9:5", "09:05", "09:05", "09:05"},
      {"13:45", "13:45", "13:45", "13:45"},
      {"12:00", "12:00", "12:00", "12:00"},
      {"", "0:0", "0:0", "0:0"},
      // Without ":" the hours come from the empty text and the minutes from the start.
      {"1234", "0:12", "0:12", "0:12"},
      // Only the first seven characters are looked at.
      {"1234567:8", "0:12", "0:12", "0:12"},
      {"123456:7", "12:0", "12:0", "12:0"},
      {"24:059", "00:05", "24:05", "00:05"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatClock(c.clock, false), c.notUs) << "'" << c.clock << "'";
    EXPECT_EQ(FormatClock(c.clock, true), c.us) << "'" << c.clock << "' US";
    EXPECT_EQ(ClockKey(c.clock), c.key) << "'" << c.clock << "'";
  }
}

}  // namespace
}  // namespace vexa::dates
