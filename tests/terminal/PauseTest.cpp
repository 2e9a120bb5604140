// The pause prompt: which key it asks for, its erasure, the countdown shown live or written into
// the prompt, "nopause", the page pause of "more", and a caller who leaves while it waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// "Please press ENTER to continue " and what follows it, each erased as the prompt does.
std::string Shown(const std::string& prompt, const std::vector<std::string>& steps) {
  std::string shown = prompt;
  for (const std::string& step : steps) shown += step + Rubout(step.size());
  return shown + Rubout(prompt.size());
}

// A prompt in time: what it shows while it waits, how long each sleep is, and when it ends,
// by the settings, the moment the caller's key comes and the moment the line drops.
TEST(PauseTest, WaitsShowsAndEndsByTheSettingsAndTheKeys) {
  const std::string enter = "Please press ENTER to continue ";
  struct Case {
    const char* what;
    char pause = 'E';
    bool timer = true;  // PauseTimer
    int wait = 0;       // PauseWait
    bool why = false;
    int hundredths = 0;    // of the clock's second as the prompt starts
    int64_t keyAtMs = -1;  // when the caller's key comes; -1: never
    const char* key = "\r";
    int64_t dropAtMs = 3600 * 1000;  // when the caller's line drops
    std::string shown;               // the caller's bytes
    std::vector<int> timeouts;       // of every wait, in order (-1: no limit)
    int64_t endMs = 0;               // when the prompt is gone
    bool gone = false;               // the caller is taken for gone
  };
  const Case cases[] = {
      {.what = "the spinner turns once a second while no key comes",
       .keyAtMs = 2500,
       .shown = Shown(enter, {"|", "/", "-", "\\"}),
       .timeouts = {1000, 1000, 1000},
       .endMs = 3000},
      {.what = "with why? the spinner is its text",
       .why = true,
       .keyAtMs = 0,
       .shown = Shown(enter, {"Waiting for input"}),
       .timeouts = {},
       .endMs = 0},
      {.what = "the live countdown runs out and the run goes on",
       .wait = 3,
       .shown = Shown(enter, {"or wait 3 seconds", "or wait 2 seconds", "or wait 1 second",
                              "or wait 0 seconds"}),
       .timeouts = {1000, 1000, 1000},
       .endMs = 3000},
      {.what = "a prompt late in a second sleeps only to the next change of second",
       .wait = 1,
       .hundredths = 75,
       .shown = Shown(enter, {"or wait 1 second", "or wait 0 seconds"}),
       .timeouts = {250},
       .endMs = 250},
      {.what = "without the timer the prompt carries a wait of 10 and counts it silently",
       .timer = false,
       .wait = 10,
       .shown = Shown("Please press ENTER to continue or wait 10 seconds", {}),
       .timeouts = std::vector<int>(10, 1000),
       .endMs = 10000},
      {.what = "without the timer, a wait of 2",
       .timer = false,
       .wait = 2,
       .shown = Shown("Please press ENTER to continue or wait 2 seconds", {}),
       .timeouts = {1000, 1000},
       .endMs = 2000},
      {.what = "without the timer, a wait of 1 second",
       .timer = false,
       .wait = 1,
       .shown = Shown("Please press ENTER to continue or wait 1 second", {}),
       .timeouts = {1000},
       .endMs = 1000},
      // Not five more seconds after the wrong key: the countdown goes on, and the rewritten
      // prompt's first clock reading counts as one more change of second.
      {.what = "a wrong key rewrites the prompt and the countdown goes on",
       .pause = 'S',
       .timer = false,
       .wait = 5,
       .keyAtMs = 2000,
       .key = "x",
       .shown = Shown("Please press SPACE to continue or wait 5 seconds", {}) +
                Shown("Please press SPACE to continue or wait 5 seconds", {}),
       .timeouts = {1000, 1000, 1000, 1000},
       .endMs = 4000},
      {.what = "the right key ends a timed prompt before it runs out",
       .wait = 10,
       .keyAtMs = 1000,
       .shown = Shown(enter, {"or wait 10 seconds", "or wait 9 seconds"}),
       .timeouts = {1000},
       .endMs = 1000},
      {.what = "the longest wait does not overflow the count",
       .timer = false,
       .wait = 32767,
       .keyAtMs = 5000,
       .shown = Shown("Please press ENTER to continue or wait 32767 seconds", {}),
       .timeouts = std::vector<int>(5, 1000),
       .endMs = 5000},
      // Nothing to show and no limit: every wait blocks until a key may be there.
      {.what = "a wait of 0 has no limit",
       .timer = false,
       .keyAtMs = 60000,
       .shown = Shown(enter, {}),
       .timeouts = std::vector<int>(60, -1),
       .endMs = 60000},
      {.what = "nor has a negative wait",
       .timer = false,
       .wait = -5,
       .keyAtMs = 60000,
       .shown = Shown(enter, {}),
       .timeouts = std::vector<int>(60, -1),
       .endMs = 60000},
      // The live countdown on the screen is taken away with the prompt.
      {.what = "the caller leaving mid-countdown stops it at once",
       .wait = 30,
       .keyAtMs = 1000,
       .key = "x",
       .dropAtMs = 2000,
       .shown = Shown(enter, {"or wait 30 seconds", "or wait 29 seconds"}) +
                Shown(enter, {"or wait 28 seconds", "or wait 27 seconds"}),
       .timeouts = {1000, 1000},
       .endMs = 2000,
       .gone = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputRun r;
    r.run.settings.Pause = c.pause;
    r.run.settings.PauseTimer = c.timer;
    r.run.settings.PauseWait = static_cast<int16_t>(c.wait);
    r.run.options.whyQuery = c.why;
    r.host.now.hundredths = c.hundredths;
    if (c.keyAtMs == 0) r.host.Keys(c.key);
    if (c.keyAtMs > 0) r.host.KeyAt(c.keyAtMs, c.key);
    r.host.endsAtMs = c.dropAtMs;
    PausePrompt(r.run.screen);
    EXPECT_EQ(r.host.output, c.shown);
    EXPECT_EQ(r.host.timeouts, c.timeouts);
    EXPECT_EQ(r.host.monotonicMs, c.endMs);
    EXPECT_EQ(r.run.screen.input.CallerGone, c.gone);
    EXPECT_FALSE(r.run.screen.input.InPause);
    EXPECT_FALSE(r.run.screen.input.CountdownOn);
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

}  // namespace
}  // namespace vexa::terminal
