// One run of the program from start values to exit code.
#pragma once

#include <cstdint>
#include <string>

namespace vexa {
struct Run;
}

namespace vexa::app {

constexpr const char* kProgramTitle = "Quendry's GT utility";

// The exit level from the yes/no answers asked for on the command line, or the caller's speed.
int16_t ComputeExitLevel(Run& run);

// Runs the whole program and returns the process exit code. A run-time (input/output) failure
// ends the run at once with one line (and its line feed) added to errors and its DOS run-time
// code; so does running out of memory, with platform::kOutOfMemoryLine and code 203. Settings are
// then not written.
int RunProgram(Run& run, std::string& errors);

}  // namespace vexa::app
