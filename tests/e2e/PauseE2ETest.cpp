// The pause prompt in the whole program: answered through a pipe, run out while the pipe stays
// silent, skipped with "nopause", and a caller whose line drops while it waits.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "BbsDir.h"
#include "CallerText.h"

namespace vexa::testing {
namespace {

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

// "more" on the command line pages the caller's output: the prompt comes after the 23rd line,
// the caller's Enter takes it away, and the rest follows.
TEST(PauseE2ETest, MorePausesAfterTheTwentyThirdLine) {
  PauseBbs bbs("PauseTimer = False\r\n");
  std::vector<std::string> words = {"more"};
  for (int i = 0; i < 30; ++i) words.push_back("LF");
  const VexaResult result = bbs.Run(words, "\r");
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const size_t prompt = result.out.find(kPrompt);
  ASSERT_NE(prompt, std::string::npos) << result.out;
  EXPECT_EQ(Count(result.out.substr(0, prompt), "\r\n"), 23) << result.out;
  EXPECT_EQ(result.out.substr(prompt, kPrompt.size() + 3 * kPrompt.size()),
            kPrompt + Rubout(kPrompt.size()));
  EXPECT_EQ(Count(result.out.substr(prompt), "\r\n"), 7) << result.out;
  EXPECT_EQ(Count(result.out, kPrompt), 1) << result.out;
}

// The letter a random pause asks for is drawn afresh in every run: a caller cannot learn it.
TEST(PauseE2ETest, EachRunDrawsItsOwnLetter) {
  PauseBbs bbs("Pause = 'Random'\r\nPauseWait = 0\r\n");
  std::set<char> letters;
  for (int run = 0; run < 8; ++run) {
    const VexaResult result = bbs.Run({"pause"}, "");
    ASSERT_FALSE(result.timedOut);
    const std::string asked = "Please press ";
    const size_t at = result.out.find(asked);
    ASSERT_NE(at, std::string::npos) << result.out;
    const char letter = result.out[at + asked.size()];
    ASSERT_TRUE(letter >= 'A' && letter <= 'Z') << result.out;
    EXPECT_EQ(result.out.substr(at + asked.size() + 1, 13), " to continue ") << result.out;
    letters.insert(letter);
  }
  // Eight draws of the same letter out of 26 by chance: once in 8 billion runs.
  EXPECT_GT(letters.size(), 1u);
}

}  // namespace
}  // namespace vexa::testing
