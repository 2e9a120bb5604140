// Signals that reach the program while it waits for the caller: a hang-up ends the run in order,
// an interrupt or a termination ends it at once and leaves the settings file as it was.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "BbsDir.h"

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
