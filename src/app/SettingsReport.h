// VEXA.CNF read at the start of a run: each bad line shown to the caller as it is read, and
// told to the sysop on standard error.
#pragma once

#include <string_view>

namespace vexa {
struct Run;
}

namespace vexa::app {

// Reads the settings into the run; each bad line is shown to the caller as it is read and then
// named to the sysop on standard error.
void ReadRunSettings(Run& run);

// Shows a bad line between "Error [" and "] Please tell sysop", then the pause prompt.
void ReportConfigError(Run& run, std::string_view line);

}  // namespace vexa::app
