// The current caller, read from the first line of GTUSER.BBS.
#include <gtest/gtest.h>

#include "app/AppFixture.h"
#include "bbsdata/CallerSession.h"
#include "dates/Today.h"

namespace vexa::bbsdata {
namespace {

using testing::BbsRun;

// A run whose paths are built and whose date is 21 May 1995, at noon.
struct CallerRun : BbsRun {
  // An empty callerLine writes no file, but the path is set either way, so a test can run with the
  // file missing or write it later. AnsiOn starts off, so a later true can only come from the
  // read.
  explicit CallerRun(const std::string& callerLine) {
    if (!callerLine.empty()) bbs.Write("GTUSER.BBS", callerLine);
    run->bbs.CallerFilePath = bbs.File("GTUSER.BBS");
    run->today = dates::MakeToday({1995, 5, 21, 0, 12, 0, 0, 0}, false);
    run->screen.output.AnsiOn = false;
  }
};

// Minutes counted with 31 days to each month: 44640 is 31 * 1440. May 1995 gives 95 * 12 + 5 =
// 1145 months, and day 21 with 9:30 brings the stamp to 51143610.
constexpr dates::MinuteStamp kMay21At930 = (95 * 12 + 5) * 44640 + 21 * 1440 + 9 * 60 + 30;

// Counted from the end, the words are the logon time, two time limits, a word that is not checked,
// ANSI and the speed; the name is what lies between the level and the word before the speed.
TEST(CallerSessionTest, ReadsTheWordsFromTheEndOfTheLine) {
  CallerRun r("B John Smith x 2400 ANSI y 45 60 9:30\r\nsecond line\r\n");
  ReadCallerSession(*r.run);
  const CallerSession& caller = r.run->caller;
  EXPECT_EQ(caller.CallerLevel, 'B');
  EXPECT_EQ(caller.CallerName, "John Smith");
  EXPECT_EQ(caller.SpeedWord, "2400");
  EXPECT_EQ(caller.TimeLeft, 45);
  EXPECT_EQ(caller.LogonStamp, kMay21At930);
  EXPECT_NE(caller.CallerFileStamp, 0);
  EXPECT_FALSE(r.run->screen.output.LocalCall);
  EXPECT_TRUE(r.run->screen.output.AnsiOn);
  EXPECT_TRUE(caller.SessionRead);
}

// TimeLeft is the smaller of the two limits (90 and 60 give 60) and a word that is no number
// counts as 0. Double spaces inside a name stay, a name is cut at 30 characters, and a line with
// no name words gives the whole rest of the line after the level.
TEST(CallerSessionTest, LineVariants) {
  struct Case {
    const char* line;
    const char* name;
    const char* speed;
    bool local;
    bool ansi;
    int timeLeft;
  };
  const Case cases[] = {
      {"B John Smith x LOCAL NOANSI y 45 60 9:30", "John Smith", "LOCAL", true, false, 45},
      {"B John  Smith x 2400 ANSI y 90 60 9:30", "John  Smith", "2400", false, true, 60},
      {"Z A B C D x 38400 ANSI y 5 5 23:59", "A B C D", "38400", false, true, 5},
      {"B Averyveryverylongname Andmorewordsbeyondthirty x 2400 ANSI y 1 2 9:30",
       "Averyveryverylongname Andmorew", "2400", false, true, 1},
      {"B x 2400 ANSI y 45 60 9:30", "x 2400 ANSI y 45 60 9:30", "2400", false, true, 45},
      {"B John x 14400X ANSI y abc 60 9:30", "John", "14400X", false, true, 0},
  };
  for (const Case& c : cases) {
    // A new run for each line is needed because a run reads its caller once.
    CallerRun r(c.line);
    ReadCallerSession(*r.run);
    EXPECT_EQ(r.run->caller.CallerName, c.name) << c.line;
    EXPECT_EQ(r.run->caller.SpeedWord, c.speed) << c.line;
    EXPECT_EQ(r.run->screen.output.LocalCall, c.local) << c.line;
    EXPECT_EQ(r.run->screen.output.AnsiOn, c.ansi) << c.line;
    EXPECT_EQ(r.run->caller.TimeLeft, c.timeLeft) << c.line;
  }
}

TEST(CallerSessionTest, NoAnsiKeepsAnsiOffForAnAnsiCaller) {
  CallerRun r("B John Smith x 2400 ANSI y 45 60 9:30");
  r.run->options.noANSI = true;
  ReadCallerSession(*r.run);
  EXPECT_FALSE(r.run->screen.output.AnsiOn);
}

TEST(CallerSessionTest, MissingFileIsReportedAndGivesAnEmptyCaller) {
  CallerRun r("");
  ReadCallerSession(*r.run);
  EXPECT_EQ(r.host.output, r.bbs.File("GTUSER.BBS") + " doesn't exist.\r\n");
  const CallerSession& caller = r.run->caller;
  EXPECT_EQ(caller.CallerName, "");
  EXPECT_EQ(caller.CallerLevel, '\0');
  EXPECT_EQ(caller.SpeedWord, "");
  EXPECT_FALSE(r.run->screen.output.LocalCall);
  EXPECT_FALSE(r.run->screen.output.AnsiOn);
  EXPECT_EQ(caller.TimeLeft, 0);
  EXPECT_EQ(caller.CallerFileStamp, 0);
  // With no file the stamp is the run's date alone; the noon in its clock is left out.
  EXPECT_EQ(caller.LogonStamp, (95 * 12 + 5) * 44640 + 21 * 1440);
  // The session counts as read even though the file was missing.
  EXPECT_TRUE(caller.SessionRead);
}

TEST(CallerSessionTest, EmptyFileAndTwoWordFile) {
  for (const char* line : {"\r\n", "B John"}) {
    // The path is already set, so the file can be written after the run is built.
    CallerRun r("");
    r.bbs.Write("GTUSER.BBS", line);
    ReadCallerSession(*r.run);
    EXPECT_TRUE(r.run->caller.SessionRead) << line;
    EXPECT_EQ(r.host.output, "") << line;
  }
}

TEST(CallerSessionTest, IsReadOnlyOncePerRun) {
  CallerRun r("B John Smith x 2400 ANSI y 45 60 9:30");
  ReadCallerSession(*r.run);
  // Different in name, speed and ANSI word, so a second read would show.
  r.bbs.Write("GTUSER.BBS", "C Other Caller x LOCAL NOANSI y 1 1 1:00");
  ReadCallerSession(*r.run);
  EXPECT_EQ(r.run->caller.CallerName, "John Smith");
  EXPECT_TRUE(r.run->screen.output.AnsiOn);
}

TEST(CallerSessionTest, ReadFirstLineOfAFile) {
  BbsRun r;
  r.run->screen.output.AnsiOn = false;
  r.bbs.Write("REQ", "first\r\nsecond\r\n");
  r.bbs.Write("EMPTY", "");
  EXPECT_EQ(ReadFirstLine(*r.run, r.bbs.File("REQ")), "first");
  EXPECT_EQ(ReadFirstLine(*r.run, r.bbs.File("EMPTY")), "");
  // An empty file and a missing one both give an empty string; only the message tells them apart.
  EXPECT_EQ(r.host.output, "");
  EXPECT_EQ(ReadFirstLine(*r.run, r.bbs.File("NONE")), "");
  EXPECT_EQ(r.host.output, r.bbs.File("NONE") + " doesn't exist.\r\n");
}

}  // namespace
}  // namespace vexa::bbsdata
