// Keys from the caller's line and, in door mode, the local keyboard: the wait with its countdown
// and indicator, the pause prompt, and the number and word readers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa::terminal {
struct Screen;
}

namespace vexa::terminal {

struct InputState {
  bool InPause = false;
  bool CountdownOn = false;
  int16_t SecondsLeft = 0;
  bool LastKeyLocal = false;
  // The caller's line dropped: the end of a pipe, a socket or a terminal on standard input, a
  // hang-up, or an error on it that lasted. Every wait ends at once, the readers give the empty
  // answer, and no further command runs.
  bool CallerGone = false;
  // There is no caller: standard input is /dev/null or a regular file (a cron job, a file of
  // answers) and it is used up. Every wait ends at once, the pause prompt goes on without being
  // shown, the readers give the empty answer; the command words still run.
  bool NoCaller = false;
  // No key will come from the caller any more, for either reason. A reader's empty answer is
  // then no answer at all: a command must change nothing on the strength of it.
  bool NoAnswer() const { return CallerGone || NoCaller; }
};

bool LocalKeyPressed(Screen& screen);
bool RemoteInputReady(Screen& screen);
// One key from either source: a PC character, or an extended key as one value
// (platform::kExtendedKey and above). A byte from the caller's line is always one key, a NUL there
// the key 0. platform::kNoKey when a countdown ran out or no key will come (NoAnswer).
int WaitForInput(Screen& screen);
void PausePrompt(Screen& screen);
// What a number asked for must be: the hint shown above each prompt, and the fewest and the most
// digits it may have (a number outside them is told so and asked for again).
struct NumberRule {
  std::string hint;
  int fewest = 0;
  int most = 0;
};
// The readers: empty when no answer came (check InputState::NoAnswer to tell an empty answer
// typed from none at all).
std::string AskNumber(Screen& screen, std::string_view prompt, const NumberRule& rule);
std::string AskText(Screen& screen, std::string_view prompt);

}  // namespace vexa::terminal
