// The command line: Define abbreviations expanded, every option word read first, then the
// command words run in the order in which they stand.
#pragma once

#include <string>
#include <vector>

#include "config/Settings.h"
#include "session/RunOptions.h"

namespace vexa {
struct Run;
}

namespace vexa::app {

using session::RunOptions;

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
// Those, and the names of the settings' Define and Stamp entries.
std::vector<std::string> KnownWords(const config::Settings& settings);

// The word a mistyped one most likely meant, from the known words: the same word in another
// case first, else the nearest within two edits (a swap of two letters counts as one). Empty
// when none is near enough.
std::string LikelyWord(const std::string& word, const std::vector<std::string>& known);
// The sysop's note of a word that is none of the known ones, with the word it most likely
// meant; empty for a known word.
std::string UnknownWordNote(const std::string& word, const std::vector<std::string>& known);

// The BBS files a run reads or writes beyond GT.CNF and VEXA.CNF, as the words' table tells them.
enum BbsFile : unsigned {
  kCallLog = 1u << 0,      // GT.LOG, read
  kCallLogTags = 1u << 1,  // GT.LOG, tag lines appended (made when missing)
  kUserFile = 1u << 2,     // USER.CTL
  kSysopFile = 1u << 3,    // SYSOP.BBS
  kNodelist = 1u << 4,     // NODELIST.BBS
  kNetLog = 1u << 5,       // GTNET.LOG
  kMailout = 1u << 6,      // the MAILOUT directory
  kAreas = 1u << 7,        // GTMDIR.BBS, and each area's directory and control files
  kCallerLine = 1u << 8,   // GTUSER.BBS
  kSysopArea = 1u << 9,    // the SM area, where a message to the sysop is written
  kDoorFile = 1u << 10,    // DOOR.SYS, written in the current directory
};
// The files that the words (as given, after Define expansion) read or write, with the run
// options their option words set.
unsigned FilesOfWords(const std::vector<std::string>& words, const RunOptions& options);

}  // namespace vexa::app
