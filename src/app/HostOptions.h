// The words a Linux user expects of any program ("--help", "--version"), answered before any
// BBS file is looked at. Words beginning with "--" are not otherwise used by the command line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vexa::app {

// The plain-text usage summary: the words, the environment variables, the exit codes.
// Every line fits 80 columns; the last says where to report bugs.
std::string UsageText();

// Answers the first "--" word of the arguments, if there is one: writes to out (or errors) and
// returns true with the exit code set. False when the run is an ordinary one.
// "--check" reads the BBS the process's environment names. "--html" is a run (false), unless
// another "--" word comes after it, which is refused.
bool HandleHostOption(const std::vector<std::string>& args, std::ostream& out, std::ostream& errors,
                      int& exitCode);

}  // namespace vexa::app
