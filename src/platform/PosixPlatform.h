// The real host: the caller's line on standard output and input, the local screen and keyboard
// on the controlling terminal (or VEXA_CONSOLE), the system clock and the process environment.
#pragma once

#include <memory>

#include "platform/Platform.h"

namespace vexa::platform {

// Builds the platform for this process. Standard input is put in raw mode when it is a
// terminal, and so is the local keyboard; both are restored when the platform goes, at exit,
// and when a signal ends the run.
std::unique_ptr<Platform> MakePosixPlatform();

}  // namespace vexa::platform
