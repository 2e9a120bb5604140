// VEXA.CNF read at the start of a run: each bad line shown to the caller as it is read, and
// told to the sysop on standard error.
#pragma once

namespace vexa {
struct Run;
}

namespace vexa::app {

// Reads the settings into the run; each bad line is shown to the caller as it is read and then
// named to the sysop on standard error.
void ReadRunSettings(Run& run);

}  // namespace vexa::app
