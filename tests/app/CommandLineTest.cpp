// Option words first, wherever they stand; then command words in order; Defines expanded first.
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "app/CommandLine.h"
#include "app/MainFlow.h"
#include "config/Defines.h"
#include "config/Settings.h"

namespace vexa::app {
namespace {

using testing::BbsRun;

TEST(CommandLineTest, JoinsArgumentsWithALeadingSpaceAndCutsAt255) {
  EXPECT_EQ(JoinArguments({}), "");
  EXPECT_EQ(JoinArguments({"time", "LF"}), " time LF");
  // Each argument takes six characters with its space, so 42 of them fill 252 and the last three
  // hold " gt".
  const std::string joined = JoinArguments(std::vector<std::string>(100, "gtlog"));
  EXPECT_EQ(joined.size(), 255u);
  EXPECT_EQ(joined.substr(249), "log gt");  // 42 whole words and a part of the next
}

// Both functions return whether they knew the word. The option side must refuse command words such
// as "time", as well as the empty word and options in the wrong case.
TEST(CommandLineTest, WordsCompareExactlyCaseCounting) {
  BbsRun r;
  for (const char* word : {"More", "DOOR", "unread ?", "gtlog", "time", ""}) {
    EXPECT_FALSE(ApplyOptionWord(*r.run, word)) << word;
  }
  EXPECT_TRUE(ApplyOptionWord(*r.run, "noIBM"));
  EXPECT_EQ(r.run->screen.output.LineVertical, "|");
  EXPECT_FALSE(RunCommandWord(*r.run, "lf"));
  EXPECT_FALSE(RunCommandWord(*r.run, "more"));
  EXPECT_TRUE(RunCommandWord(*r.run, "LF"));
  // A single line end shows that the refused "lf" and "more" wrote nothing.
  EXPECT_EQ(r.host.output, "\r\n");
}

TEST(CommandLineTest, CommandsRunInOrderAfterEveryOption) {
  BbsRun r({"LF", "noANSI", "stamp", "LF"});
  // The "stamp" command copies this value into the settings, which shows below that it ran between
  // the two LF commands' pass and the end.
  r.run->today.NowStamp = 12345;
  RunCommandLine(*r.run);
  EXPECT_FALSE(r.run->screen.output.AnsiOn);  // the option after the first command still applied
  EXPECT_EQ(r.host.output, "\r\n\r\n");
  EXPECT_EQ(r.run->settings.TimeStamp, 12345);
}

TEST(CommandLineTest, DefinesExpandBeforeTheWordsAreRead) {
  BbsRun r({"news", "LF"});
  r.run->settings.DefineList.push_front({"news", "noANSI LF LF"});
  RunCommandLine(*r.run);
  // Two line ends come from the expanded "news" and one from the LF that followed it on the
  // command line.
  EXPECT_EQ(r.host.output, "\r\n\r\n\r\n");
  EXPECT_FALSE(r.run->screen.output.AnsiOn);
}

TEST(CommandLineTest, ASelfReferringDefineEnds) {
  BbsRun r({"loop"});
  r.run->settings.DefineList.push_front({"loop", "loop LF"});
  RunCommandLine(*r.run);  // must return
  // Each pass adds one LF; the passes stop at their bound.
  std::string expected;
  // The word "loop" survives each expansion and is replaced again, so the count of LF words equals
  // the count of passes. The leftover "loop" is no command and writes nothing.
  for (int i = 0; i < config::kMaxDefinePasses; ++i) expected += "\r\n";
  EXPECT_EQ(r.host.output, expected);
}

TEST(CommandLineTest, AnUnknownWordSelectsTheStampOfItsName) {
  BbsRun r({"weekly", "stamp"});
  r.run->settings.StampList.push_front({"stamp", "the stamp word"});
  // Both words match a stamp in the option pass, and the later word on the command line wins,
  // whatever the order of the list.
  r.run->settings.StampList.push_front({"weekly", "weekly scan"});
  r.run->today.NowStamp = 777;
  RunCommandLine(*r.run);
  // An ASSERT, because the pointer is followed next.
  ASSERT_NE(r.run->settings.SelectedStamp, nullptr);
  // "stamp" is a command word, not an option: it too reaches the Stamp list in the option pass.
  EXPECT_EQ(r.run->settings.SelectedStamp->StampName, "stamp");
  // Selecting a stamp does not use the word up: "stamp" still runs as a command afterwards.
  EXPECT_EQ(r.run->settings.TimeStamp, 777);
}

TEST(CommandLineTest, NoCommandRunsOnceTheCallerIsGone) {
  BbsRun r({"LF", "LF"});
  r.run->screen.input.CallerGone = true;
  RunCommandLine(*r.run);
  EXPECT_EQ(r.host.output, "");
}

// Each question adds its own bit when it was asked and its condition holds: 1 for ANSI on, 2 for
// unread mail, 4 for no password line seen, 8 for new messages. The last row has all four, 1 + 2 +
// 4 + 8 = 15, while the first has conditions that hold but no question, so 0.
TEST(ExitLevelTest, SumsTheAnsweredQuestions) {
  struct Case {
    bool ansiQuery, ansiOn, unreadQuery, unread, logonQuery, passwordSeen, msgexit, newMessages;
    int expected;
  };
  const Case cases[] = {
      {false, true, false, true, false, false, false, true, 0},
      {true, true, false, false, false, false, false, false, 1},
      {true, false, false, false, false, false, false, false, 0},
      {true, true, true, true, false, false, false, false, 3},
      {false, false, true, false, false, false, false, false, 0},  // unread? without a scan
      {false, false, false, false, true, false, false, false, 4},
      {false, false, false, false, true, true, false, false, 0},
      {true, true, true, true, true, false, true, true, 15},
  };
  // The loop variable must stay a reference, since the failure message takes its address to work
  // out the row's index.
  for (const Case& c : cases) {
    BbsRun r;
    vexa::Run& run = *r.run;
    run.options.ansiQuery = c.ansiQuery;
    run.screen.output.AnsiOn = c.ansiOn;
    run.options.unreadQuery = c.unreadQuery;
    run.exitFlags.UnreadMailFound = c.unread;
    run.options.logonOKQuery = c.logonQuery;
    run.exitFlags.PasswordLineSeen = c.passwordSeen;
    run.options.msgexit = c.msgexit;
    run.exitFlags.NewMessagesFound = c.newMessages;
    EXPECT_EQ(ComputeExitLevel(run), c.expected) << &c - cases;
  }
}

TEST(ExitLevelTest, BaudReplacesTheSumWithTheSpeed) {
  struct Case {
    const char* speed;
    int level;
  };
  // The level is the speed divided by 100, so 2400 gives 24, and it is not held to one byte, as
  // 384 shows. Text that is not a number throughout gives 0: "1200x" does not count as 12.
  for (const Case& c : {Case{"2400", 24}, Case{"9600", 96}, Case{"LOCAL", 0}, Case{"38400", 384},
                        Case{"1200x", 0}}) {
    BbsRun r;
    r.run->screen.output.AnsiOn = false;
    r.bbs.Write("GTUSER.BBS", std::string("B John Smith x ") + c.speed + " ANSI y 45 60 9:30\r\n");
    // The path is set by hand because this test never locates the BBS files.
    r.run->bbs.CallerFilePath = r.bbs.File("GTUSER.BBS");
    r.run->options.baudQuery = true;
    // A second question is asked as well, so that the speed has a sum to replace.
    r.run->options.ansiQuery = true;
    EXPECT_EQ(ComputeExitLevel(*r.run), c.level) << c.speed;
  }
}

}  // namespace
}  // namespace vexa::app
