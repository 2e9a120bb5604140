// "vexa --check [words...]": the sysop's look at what a run with those words would find. Reads
// GT.CNF, VEXA.CNF and the files the words would read, writes nothing, and reports one plain
// line per finding on standard output.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vexa::app {

// Runs the check with the process's environment; 0 when all is well, 1 otherwise.
int RunSysopCheck(const std::vector<std::string>& words,
                  const std::vector<std::string>& environment, std::ostream& out);

}  // namespace vexa::app
