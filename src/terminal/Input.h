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
void PausePrompt(Run& run);
std::string AskNumber(Run& run, std::string_view prompt);
std::string AskText(Run& run, std::string_view prompt);

}  // namespace vexa::terminal
