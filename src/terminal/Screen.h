// The caller's screen and keys as output and input see them: the platform under them, their
// states, the program's title, and the few option words and settings they obey.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"
#include "terminal/Input.h"
#include "terminal/Output.h"

namespace vexa::terminal {

struct Screen {
  platform::Platform& platform;
  // The option words output and input obey and the settings they read, as references into the
  // run's own, so they are always what the run has: the command line and VEXA.CNF set them there.
  const bool& door;
  const bool& more;
  const bool& nowork;
  const bool& whyQuery;  // "why?"
  const bool& nopause;
  const char& Pause;
  const int16_t& PauseWait;
  const bool& PauseTimer;
  const std::string& WorkingStates;
  const std::string& WorkingColour;
  OutputState output;
  InputState input;
  std::string title;  // the program's title, shown by Heading
  HeldOutput held;    // apart from the output state, which a run's defaults set afresh

  // Door mode with a caller on the line: what the caller is sent is drawn on the local screen too.
  bool ShowsLocally() const { return door && !output.LocalCall; }
};

}  // namespace vexa::terminal
