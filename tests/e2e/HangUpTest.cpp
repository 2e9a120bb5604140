// Signals that reach the program while it waits for the caller: a hang-up ends the run in order,
// an interrupt or a termination ends it at once and leaves the settings file as it was.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "BbsDir.h"
#include "CallerText.h"

namespace vexa::testing {
namespace {

constexpr const char* kOldSettings = "BoardName = 'Before'\r\n";

struct WaitingRun {
  BbsDir bbs;
  VexaResult result;

  // Runs "pause LF" with the caller's line open and silent, and sends the signal once the prompt
  // is out.
  explicit WaitingRun(int signalNumber) {
    bbs.Write("GT.CNF", "LO .\r\n");
    bbs.Write("VEXA.CNF", kOldSettings);
    VexaRun request = bbs.Request({"pause", "LF"});
    request.keepInputOpen = true;
    request.signalNumber = signalNumber;
    request.timeoutMs = 10000;
    result = RunVexa(request);
  }
};

TEST(HangUpTest, HangUpEndsTheWaitAndTheRunInOrder) {
  WaitingRun run(SIGHUP);
  EXPECT_FALSE(run.result.timedOut);
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_NE(run.result.out.find("Please press"), std::string::npos);
  // The prompt is erased and the run ends: the "LF" after it never runs.
  EXPECT_EQ(run.result.out.find("\r\n"), std::string::npos) << run.result.out;
  const std::string settings = run.bbs.Read("VEXA.CNF");
  EXPECT_EQ(settings.rfind("BoardName = 'Before'\r\nCountry = ", 0), 0u) << settings;
  EXPECT_TRUE(run.result.err.starts_with("vexa: input ended: ")) << run.result.err;
}

// A cron job fed from a pipe (echo | vexa ...) meets the pause after a bad settings line with the
// pipe at its end: a hang-up, so "time" does not run, and standard error says why. /dev/null or
// a file is no caller: the pause goes on and every word runs.
TEST(HangUpTest, APipeThatEndsIsAHangUpAndTheSysopIsToldSo) {
  const struct {
    const char* what;
    const char* inputPath;  // none: a pipe holding one line end
    bool timeShown;
  } cases[] = {{"pipe", "", false}, {"/dev/null", "/dev/null", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BbsDir bbs;
    bbs.Write("GT.CNF", "LO .\r\n");
    bbs.Write("VEXA.CNF", "LastN = ten\r\n");
    VexaRun request = bbs.Request({"noANSI", "time"}, "\n");
    request.inputPath = c.inputPath;
    const VexaResult result = RunVexa(request);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(StripColours(result.out).find("Error [LastN = ten] Please tell sysop"),
              std::string::npos);
    EXPECT_EQ(result.out.find(" it is now ") != std::string::npos, c.timeShown) << result.out;
    EXPECT_EQ(result.err.find("vexa: input ended: ") != std::string::npos, !c.timeShown)
        << result.err;
  }
}

TEST(HangUpTest, InterruptAndTerminateEndAtOnceWithoutWritingSettings) {
  for (int signalNumber : {SIGINT, SIGTERM}) {
    WaitingRun run(signalNumber);
    EXPECT_FALSE(run.result.timedOut);
    EXPECT_EQ(run.result.signal, signalNumber);
    EXPECT_EQ(run.bbs.Read("VEXA.CNF"), kOldSettings);
  }
}

}  // namespace
}  // namespace vexa::testing
