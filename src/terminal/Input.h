// Keys from the caller's line and, in door mode, the local keyboard: the wait with its countdown
// and indicator, the pause prompt, and the number and word readers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa {
struct Run;
}

namespace vexa::terminal {

struct InputState {
  bool InPause = false;
  bool CountdownOn = false;
  int16_t SecondsLeft = 0;
  bool LastKeyLocal = false;
  // The caller's input ended (end of file or hang-up): every wait ends at once and no further
  // command runs.
  bool CallerGone = false;
};

bool LocalKeyPressed(Run& run);
bool RemoteInputReady(Run& run);
// One key from either source; platform::kNoKey when a countdown ran out or the input ended.
int WaitForInput(Run& run);
// After WaitForInput gave 0: takes the scan code of an extended key from the keyboard the 0 came
// from. A 0 from the local keyboard always begins one; from the caller's line only when its scan
// code came with it, so a lone NUL there (as a telnet line sends after carriage return) is a
// character of its own and the key typed after it is not lost. True when a scan code was taken
// or the 0 was local.
bool TakeScanCode(Run& run);
void PausePrompt(Run& run);
std::string AskNumber(Run& run, std::string_view prompt);
std::string AskText(Run& run, std::string_view prompt);

}  // namespace vexa::terminal
