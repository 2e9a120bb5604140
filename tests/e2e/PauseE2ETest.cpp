// The pause prompt in the whole program: answered through a pipe, run out while the pipe stays
// silent, skipped with "nopause", and a caller whose line drops while it waits.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "BbsDir.h"

namespace vexa::testing {
namespace {

std::string Rubout(size_t characters) {
  std::string erase;
  for (size_t i = 0; i < characters; ++i) erase += "\b \b";
  return erase;
}

int Count(const std::string& text, const std::string& part) {
  int found = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

// A BBS directory whose settings ask for Enter.
struct PauseBbs : BbsDir {
  explicit PauseBbs(const std::string& settings) {
    WriteGtCnf("SM \\MSG\r\nCM 1\r\n");
    Write("VEXA.CNF", "Pause = 'Enter'\r\n" + settings);
  }
  VexaResult Run(std::vector<std::string> args, std::string input, bool keepInputOpen = false,
                 int timeoutMs = 15000) const {
    VexaRun request = Request(std::move(args), std::move(input));
    request.keepInputOpen = keepInputOpen;
    request.timeoutMs = timeoutMs;
    return RunVexa(request);
  }
};

const std::string kPrompt = "Please press ENTER to continue ";

TEST(PauseE2ETest, AnsweredThroughThePipeAndTheRunGoesOn) {
  PauseBbs bbs("PauseTimer = False\r\n");
  const VexaResult result = bbs.Run({"pause", "time"}, "x\r");
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string answered =
      "\x1b[1;31m" + kPrompt + Rubout(kPrompt.size()) + kPrompt + Rubout(kPrompt.size());
  EXPECT_EQ(result.out.substr(0, answered.size()), answered);
  EXPECT_NE(result.out.find(" it is now ", answered.size()), std::string::npos) << result.out;
  EXPECT_NE(bbs.Read("VEXA.CNF").find("Pause = 'Enter'\r\n"), std::string::npos);
}

TEST(PauseE2ETest, LineDroppingDuringThePauseEndsTheRunInOrder) {
  PauseBbs bbs("PauseTimer = False\r\nBoardName = 'Dropped Line Board'\r\n");
  // Two wrong keys, then the end of the input: no limit on the pause, so only the end of the
  // caller's input can finish it; the command after it is not run.
  const auto start = std::chrono::steady_clock::now();
  const VexaResult result = bbs.Run({"pause", "time"}, "ab");
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(result.timedOut);
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Count(result.out, kPrompt), 3) << result.out;
  EXPECT_EQ(result.out.find("it is now"), std::string::npos) << result.out;
  // The settings are still written back at the end of the run.
  const std::string settings = bbs.Read("VEXA.CNF");
  EXPECT_NE(settings.find("BoardName = 'Dropped Line Board'\r\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("PauseTimer = False\r\n"), std::string::npos) << settings;
}

TEST(PauseE2ETest, InputAlreadyEndedMakesThePauseEndAtOnce) {
  PauseBbs bbs("PauseWait = 0\r\n");
  const VexaResult result = bbs.Run({"pause", "pause", "time"}, "");
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Count(result.out, kPrompt), 1) << result.out;
  EXPECT_EQ(result.out.find("it is now"), std::string::npos) << result.out;
  EXPECT_TRUE(bbs.Exists("VEXA.CNF"));
}

TEST(PauseE2ETest, TimedPauseRunsOutWhileThePipeStaysSilent) {
  PauseBbs bbs("PauseTimer = True\r\nPauseWait = 2\r\n");
  const VexaResult result = bbs.Run({"pause", "time"}, "", true);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find(kPrompt + "\x1b[37mor wait 2 seconds"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("or wait 1 second\b"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(" it is now "), std::string::npos) << result.out;
}

TEST(PauseE2ETest, NopauseNeitherWritesNorWaits) {
  PauseBbs bbs("PauseWait = 0\r\n");
  const VexaResult result = bbs.Run({"nopause", "pause", "time"}, "", true, 5000);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out.find("Please press"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(" it is now "), std::string::npos) << result.out;
}

}  // namespace
}  // namespace vexa::testing
