// The pause prompt: which key it asks for, its erasure, the countdown shown live or written into
// the prompt, "nopause", the page pause of "more", and a caller who leaves while it waits.
#include <gtest/gtest.h>

#include <string>

#include "InputFixture.h"
#include "terminal/Input.h"
#include "terminal/Output.h"

namespace vexa::terminal {
namespace {

using testing::InputRun;
using testing::Rubout;

TEST(PauseTest, AsksForTheChosenKeyAndRewritesThePromptAfterAWrongOne) {
  struct Case {
    char pause;
    int random;
    const char* keys;
    const char* name;
    int prompts;        // how often the prompt is written before the right key
    const char* after;  // keys left unread
  };
  const Case cases[] = {
      {'E', 0, "\rx", "ENTER", 1, "x"},
      {'E', 0, " a\r", "ENTER", 3, ""},
      {'S', 0, "\r \r", "SPACE", 2, "\r"},
      {'R', 16, "aqz", "Q", 2, "z"},  // a small q continues as well as Q
      {'R', 42, "Q", "Q", 1, ""},     // the draw is out of 26 letters
      {'R', 0, "\rA", "A", 2, ""},
      {'R', 25, "Z", "Z", 1, ""},
      {'e', 3, "\rD", "D", 2, ""},  // only capital E and S name their keys
      {'X', 1, "b", "B", 1, ""},
  };
  for (const Case& c : cases) {
    InputRun r;
    r.run.settings.Pause = c.pause;
    r.run.settings.PauseTimer = false;
    r.host.randomValues = {c.random};
    r.host.Keys(c.keys);
    PausePrompt(r.run.screen);
    const std::string prompt = std::string("Please press ") + c.name + " to continue ";
    std::string expected;
    for (int i = 0; i < c.prompts; ++i) expected += prompt + Rubout(prompt.size());
    EXPECT_EQ(r.host.output, expected) << c.pause << " " << c.keys;
    EXPECT_EQ(std::string(r.host.remoteKeys.begin(), r.host.remoteKeys.end()), c.after)
        << c.pause << " " << c.keys;
    EXPECT_EQ(r.host.waits, 0) << "keys were waiting: no sleep needed";
  }
}

TEST(PauseTest, PromptIsRedWithItsErasureAndLeavesTheColumnWhereItWas) {
  InputRun r;
  r.run.screen.output.AnsiOn = true;
  r.run.settings.Pause = 'E';
  r.run.settings.PauseTimer = false;
  r.run.screen.output.Column = 10;
  r.run.screen.output.LineCount = 7;
  r.host.Keys("\r");
  PausePrompt(r.run.screen);
  EXPECT_EQ(r.host.output, "\x1b[1;31mPlease press ENTER to continue " + Rubout(31));
  EXPECT_EQ(r.run.screen.output.Column, 10);
  EXPECT_EQ(r.run.screen.output.LineCount, 0);
  EXPECT_FALSE(r.run.screen.input.InPause);
  EXPECT_FALSE(r.run.screen.input.CountdownOn);
}

TEST(PauseTest, WaitingIndicatorTurnsOncePerSecondWhileNoKeyComes) {
  InputRun r;
  r.run.settings.Pause = 'E';
  r.host.KeyAt(2500, "\r");
  PausePrompt(r.run.screen);
  // Seconds 7, 8, 9 and 10 of the clock pass before the key: the spinner shows four states.
  const std::string prompt = "Please press ENTER to continue ";
  EXPECT_EQ(r.host.output, prompt + "|" + Rubout(1) + "/" + Rubout(1) + "-" + Rubout(1) + "\\" +
                               Rubout(1) + Rubout(prompt.size()));
  EXPECT_EQ(r.host.timeouts, (std::vector<int>{1000, 1000, 1000}));
}

TEST(PauseTest, WaitingIndicatorShowsItsTextWithWhy) {
  InputRun r;
  r.run.settings.Pause = 'E';
  r.run.options.whyQuery = true;
  r.host.Keys("\r");
  PausePrompt(r.run.screen);
  EXPECT_EQ(r.host.output,
            "Please press ENTER to continue Waiting for input" + Rubout(17) + Rubout(31));
}

TEST(PauseTest, LiveCountdownRunsOutAndTheRunGoesOn) {
  InputRun r;
  r.run.settings.Pause = 'E';
  r.run.settings.PauseWait = 3;
  PausePrompt(r.run.screen);
  const std::string prompt = "Please press ENTER to continue ";
  EXPECT_EQ(r.host.output, prompt + "or wait 3 seconds" + Rubout(17) + "or wait 2 seconds" +
                               Rubout(17) + "or wait 1 second" + Rubout(16) + "or wait 0 seconds" +
                               Rubout(17) + Rubout(prompt.size()));
  // One sleep per second, each to the next change of the clock's second.
  EXPECT_EQ(r.host.timeouts, (std::vector<int>{1000, 1000, 1000}));
  EXPECT_FALSE(r.run.screen.input.InPause);
  EXPECT_FALSE(r.run.screen.input.CountdownOn);
}

TEST(PauseTest, SleepsOnlyToTheNextChangeOfSecond) {
  InputRun r;
  r.run.settings.Pause = 'E';
  r.run.settings.PauseWait = 1;
  r.host.now.hundredths = 75;
  PausePrompt(r.run.screen);
  ASSERT_FALSE(r.host.timeouts.empty());
  EXPECT_EQ(r.host.timeouts.front(), 250);
}

TEST(PauseTest, WithoutTheTimerThePromptCarriesTheWaitAndCountsSilently) {
  struct Case {
    int wait;
    const char* prompt;
  };
  const Case cases[] = {
      {10, "Please press ENTER to continue or wait 10 seconds"},
      {2, "Please press ENTER to continue or wait 2 seconds"},
      {1, "Please press ENTER to continue or wait 1 second"},
  };
  for (const Case& c : cases) {
    InputRun r;
    r.run.settings.Pause = 'E';
    r.run.settings.PauseTimer = false;
    r.run.settings.PauseWait = static_cast<int16_t>(c.wait);
    PausePrompt(r.run.screen);
    const std::string prompt = c.prompt;
    EXPECT_EQ(r.host.output, prompt + Rubout(prompt.size())) << c.wait;
    EXPECT_EQ(r.host.waits, c.wait) << c.wait;
  }
}

TEST(PauseTest, WrongKeyRewritesThePromptAndTheCountdownGoesOn) {
  InputRun r;
  r.run.settings.Pause = 'S';
  r.run.settings.PauseTimer = false;
  r.run.settings.PauseWait = 5;
  r.host.KeyAt(2000, "x");
  PausePrompt(r.run.screen);
  const std::string prompt = "Please press SPACE to continue or wait 5 seconds";
  EXPECT_EQ(r.host.output, prompt + Rubout(prompt.size()) + prompt + Rubout(prompt.size()));
  // Not five more seconds after the wrong key: the countdown goes on, and the rewritten prompt's
  // first clock reading counts as one more change of second.
  EXPECT_EQ(r.host.monotonicMs, 4000);
}

TEST(PauseTest, RightKeyEndsATimedPromptBeforeItRunsOut) {
  InputRun r;
  r.run.settings.Pause = 'E';
  r.run.settings.PauseWait = 10;
  r.host.KeyAt(1000, "\r");
  PausePrompt(r.run.screen);
  EXPECT_EQ(r.host.output, "Please press ENTER to continue or wait 10 seconds" + Rubout(18) +
                               "or wait 9 seconds" + Rubout(17) + Rubout(31));
  EXPECT_EQ(r.host.monotonicMs, 1000);
}

TEST(PauseTest, LongestWaitDoesNotOverflowTheCount) {
  InputRun r;
  r.run.settings.Pause = 'E';
  r.run.settings.PauseTimer = false;
  r.run.settings.PauseWait = 32767;
  r.host.KeyAt(5000, "\r");
  PausePrompt(r.run.screen);
  const std::string prompt = "Please press ENTER to continue or wait 32767 seconds";
  EXPECT_EQ(r.host.output, prompt + Rubout(prompt.size()));
  EXPECT_EQ(r.host.monotonicMs, 5000) << "the prompt waited for its key";
}

TEST(PauseTest, ZeroOrNegativeWaitHasNoLimit) {
  for (int wait : {0, -5}) {
    InputRun r;
    r.run.settings.Pause = 'E';
    r.run.settings.PauseTimer = false;
    r.run.settings.PauseWait = static_cast<int16_t>(wait);
    r.host.KeyAt(60000, "\r");
    PausePrompt(r.run.screen);
    EXPECT_EQ(r.host.output, "Please press ENTER to continue " + Rubout(31)) << wait;
    // Nothing to show and no limit: every wait blocks until a key may be there.
    for (int timeout : r.host.timeouts) EXPECT_EQ(timeout, -1) << wait;
    EXPECT_EQ(r.host.monotonicMs, 60000) << wait;
  }
}

TEST(PauseTest, NopauseWritesNothingAndReadsNothing) {
  InputRun r;
  r.run.options.nopause = true;
  r.run.settings.PauseWait = 10;
  r.host.Keys("\r");
  PausePrompt(r.run.screen);
  EXPECT_EQ(r.host.output, "");
  EXPECT_EQ(r.host.remoteKeys.size(), 1u);
  EXPECT_EQ(r.host.waits, 0);
  EXPECT_FALSE(r.run.screen.input.InPause);
}

TEST(PauseTest, PagingWithMorePausesAtTheTwentyThirdLine) {
  InputRun r;
  r.run.options.more = true;
  r.run.settings.Pause = 'E';
  r.run.settings.PauseTimer = false;
  r.host.Keys("\r");
  for (int i = 0; i < 22; ++i) NewLine(r.run.screen);
  EXPECT_EQ(r.host.output.find("Please"), std::string::npos);
  NewLine(r.run.screen);
  EXPECT_EQ(r.host.output.substr(22 * 2), "\r\nPlease press ENTER to continue " + Rubout(31));
  EXPECT_EQ(r.run.screen.output.LineCount, 0);
  EXPECT_TRUE(r.host.remoteKeys.empty());
}

TEST(PauseTest, PromptWrappingOntoThePageEndKeepsItsCountdown) {
  // The prompt wraps at the 23rd line with "more": no second prompt inside the first, which
  // would take the first one's time limit away.
  InputRun r;
  r.run.options.more = true;
  r.run.settings.Pause = 'E';
  r.run.settings.PauseTimer = false;
  r.run.settings.PauseWait = 2;
  r.run.screen.output.LineCount = 22;
  r.run.screen.output.Column = 60;
  PausePrompt(r.run.screen);
  const std::string prompt = "Please press ENTER to continue or wait 2 seconds";
  EXPECT_EQ(r.host.output, "\r\n    " + prompt + Rubout(prompt.size()));
  EXPECT_EQ(r.host.monotonicMs, 2000);
  EXPECT_FALSE(r.run.screen.input.CallerGone);
  EXPECT_EQ(r.run.screen.output.LineCount, 0);
  EXPECT_FALSE(r.run.screen.input.InPause);
}

TEST(PauseTest, PagingWithNopauseNeitherWritesNorWaits) {
  InputRun r;
  r.run.options.more = true;
  r.run.options.nopause = true;
  for (int i = 0; i < 50; ++i) NewLine(r.run.screen);
  EXPECT_EQ(r.host.output.find("Please"), std::string::npos);
  EXPECT_EQ(r.host.waits, 0);
}

TEST(PauseTest, CallerLeavingEndsThePromptAndEveryLaterOne) {
  for (int wait : {0, 30}) {
    InputRun r;
    r.run.settings.Pause = 'E';
    r.run.settings.PauseTimer = false;
    r.run.settings.PauseWait = static_cast<int16_t>(wait);
    r.host.remoteEndsWhenEmpty = true;
    r.host.Keys("ab");
    PausePrompt(r.run.screen);
    EXPECT_TRUE(r.run.screen.input.CallerGone) << wait;
    EXPECT_FALSE(r.run.screen.input.InPause) << wait;
    EXPECT_FALSE(r.run.screen.input.CountdownOn) << wait;
    EXPECT_EQ(r.host.waits, 0) << wait;
    const size_t shown = r.host.output.size();
    PausePrompt(r.run.screen);
    EXPECT_EQ(r.host.output.size(), shown) << wait;
  }
}

TEST(PauseTest, CallerLeavingMidCountdownStopsAtOnce) {
  InputRun r;
  r.run.settings.Pause = 'E';
  r.run.settings.PauseWait = 30;
  r.host.KeyAt(1000, "x");
  r.host.endsAtMs = 2000;
  PausePrompt(r.run.screen);
  EXPECT_TRUE(r.run.screen.input.CallerGone);
  EXPECT_EQ(r.host.monotonicMs, 2000);
  // The live countdown on the screen is taken away with the prompt.
  const std::string prompt = "Please press ENTER to continue ";
  EXPECT_EQ(r.host.output, prompt + "or wait 30 seconds" + Rubout(18) + "or wait 29 seconds" +
                               Rubout(18) + Rubout(prompt.size()) + prompt + "or wait 28 seconds" +
                               Rubout(18) + "or wait 27 seconds" + Rubout(18) +
                               Rubout(prompt.size()));
}

}  // namespace
}  // namespace vexa::terminal
