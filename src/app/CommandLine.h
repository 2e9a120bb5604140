// The command line: Define abbreviations expanded, every option word read first, then the
// command words run in the order in which they stand.
#pragma once

#include <string>
#include <vector>

namespace vexa {
struct Run;
}

namespace vexa::app {

constexpr int kWordMax = 16;

// The arguments joined, each after a space, cut to 255 characters.
std::string JoinArguments(const std::vector<std::string>& arguments);

// Sets the run option (or setting) of an option word; false when the word is none.
bool ApplyOptionWord(Run& run, const std::string& word);
// Runs the operation of a command word; false when the word is none.
bool RunCommandWord(Run& run, const std::string& word);

void RunCommandLine(Run& run);

// A run at a shell whose sysop asks for no colours: NO_COLOR is set and not empty, and standard
// output is a terminal (not a file or a pipe, which keep the colours the caller's line says).
// Without "door" among the words it acts as "noANSI".
bool NoColourAtShell(Run& run);

}  // namespace vexa::app

namespace vexa::app {

// The option and command words the command line knows, in the order they are compared.
std::vector<std::string> OptionWordList();
std::vector<std::string> CommandWordList();

}  // namespace vexa::app
