// The "time" and "created" command words, byte for byte on the fake platform.
#include <gtest/gtest.h>

#include <string>

#include "FakePlatform.h"
#include "app/Run.h"
#include "app/TimeCommands.h"
#include "dates/Today.h"

namespace vexa::app {
namespace {

// Runs ShowTime, ShowCreated and TakeToday on a fake platform and compares the bytes written and
// the values left in run.today. ShowTime reads the clock itself, while ShowCreated prints what the
// last TakeToday stored, so its tests call TakeToday first. Each test gets a fresh host and run.
class TimeCommandsTest : public ::testing::Test {
 protected:
  testing::FakePlatform host;  // its clock stands at Sunday 21 May 1995, 09:07
  // Declared after host, because members are initialised in declaration order and run is built
  // from it.
  vexa::Run run{host, {}};
};

TEST_F(TimeCommandsTest, TimeShowsThePresentMoment) {
  ShowTime(run);
  EXPECT_EQ(host.output,
            "\x1b[1;32mIn \x1b[36mthe United Kingdom\x1b[32m it is now \x1b[36m09:07\x1b[32m on "
            "\x1b[36mSunday, 21st May 1995\r\n\r\n");
}

TEST_F(TimeCommandsTest, TimeTakesTheClockAgain) {
  TakeToday(run);
  const dates::MinuteStamp before = run.today.NowStamp;
  // The fourth number is the weekday counted from Sunday as 0, so 2 gives Tuesday; 17 and 52 are
  // the clock.
  host.now = platform::DateTime{2026, 12, 22, 2, 17, 52, 0, 0};
  run.settings.Country = "Canada";
  ShowTime(run);
  EXPECT_EQ(host.output,
            "\x1b[1;32mIn \x1b[36mCanada\x1b[32m it is now \x1b[36m17:52\x1b[32m on "
            "\x1b[36mTuesday, 22nd December 2026\r\n\r\n");
  EXPECT_GT(run.today.NowStamp, before);
  EXPECT_EQ(run.today.LogLinePrefix, "12-22 17:52");
}

TEST_F(TimeCommandsTest, TimeFiltersControlCharactersInTheCountry) {
  run.settings.Country = "Oz\x1b[2J";
  ShowTime(run);
  // Only the escape byte becomes a question mark. The second check looks for the whole sequence,
  // since the output has colour escapes of its own.
  EXPECT_NE(host.output.find("Oz?[2J"), std::string::npos) << host.output;
  EXPECT_EQ(host.output.find("\x1b[2J"), std::string::npos);
}

TEST_F(TimeCommandsTest, CreatedUsesTheValuesLastTaken) {
  TakeToday(run);
  // The clock moves on, but "created" shows the moment the report was started.
  host.now = platform::DateTime{1995, 5, 21, 0, 10, 30, 0, 0};
  ShowCreated(run);
  EXPECT_EQ(host.output,
            "\x1b[0;36m(Report created at \x1b[1;31m09:07\x1b[0;36m on \x1b[1;31mSunday, 21st May "
            "1995\x1b[0;36m)\r\n");
}

TEST_F(TimeCommandsTest, CreatedShowsTheUsDisplayClock) {
  host.now = platform::DateTime{2026, 12, 22, 2, 0, 15, 0, 0};
  // Set before TakeToday, which makes the display clock: 00:15 becomes 24:15.
  run.settings.USdate = true;
  TakeToday(run);
  ShowCreated(run);
  EXPECT_EQ(host.output,
            "\x1b[0;36m(Report created at \x1b[1;31m24:15\x1b[0;36m on \x1b[1;31mTuesday, 22nd "
            "December 2026\x1b[0;36m)\r\n");
}

TEST(TakeTodayTest, TakeTodayReadsThePlatformClockAndTheSetting) {
  testing::FakePlatform host;
  host.now = platform::DateTime{2026, 2, 1, 0, 0, 1, 0, 0};
  vexa::Run run{host, {}};
  run.settings.USdate = true;
  TakeToday(run);
  EXPECT_EQ(run.today.DateYMD, "26/02/01");
  EXPECT_EQ(run.today.ClockDisplay, "24:01");
  EXPECT_EQ(run.today.YesterdayMonth, 1);
  EXPECT_EQ(run.today.YesterdayDay, 31);
  EXPECT_EQ(run.today.LongDate, "Sunday, 1st February 2026");
}

}  // namespace
}  // namespace vexa::app
