// The start values of one run, given before VEXA.CNF is read.
#pragma once

namespace vexa {
struct Run;
}

namespace vexa::app {

// Start values of the settings, run options, exit code and lists; seeds the random numbers.
void SetDefaults(Run& run);

}  // namespace vexa::app
