/*
 * Deals with the words that start with "--" and are meant for the program itself, not for a BBS
 * run. HandleHostOption looks at the first such word: help, version and check are answered at once
 * with an exit code, while a page run is only vetted here and left for the caller to carry out.
 * The usage text takes its word lists from the command line's own tables.
 */
#include "app/HostOptions.h"

#include <algorithm>
#include <sstream>

#include "app/CommandLine.h"
#include "app/SysopCheck.h"
#include "platform/Host.h"

#ifndef VEXA_VERSION
// A value given by the build must be a quoted string, since VersionText joins it to the literals
// around it at compile time.
#define VEXA_VERSION "unknown"
#endif
#ifndef VEXA_BUG_ADDRESS
// Joined to the usage text in the same way, so it too must be a string literal.
#define VEXA_BUG_ADDRESS "unknown"
#endif

namespace vexa::app {

namespace {

// The words, wrapped at 78 columns after an indent of four.
void WriteWordList(std::ostream& out, const std::vector<std::string>& words) {
  // Three spaces here and the one put before every word make up the indent of four.
  std::string line = "   ";
  for (const std::string& word : words) {
    // The 1 is the space before the word. At 70 characters a word of 7 still fits, 70 + 1 + 7 =
    // 78, while one of 8 makes 79 and starts a new line.
    if (line.size() + 1 + word.size() > 78) {
      out << line << "\n";
      line = "   ";
    }
    line += " " + word;
  }
  // The loop writes a line only when the next word does not fit, so the last one is still held
  // here.
  out << line << "\n";
}

}  // namespace

// Only the two word lists follow the tables. The options, variables and exit codes are fixed text
// and must be edited by hand when the behaviour they describe changes.
std::string UsageText() {
  std::ostringstream out;
  out << "Usage: vexa [option words] [command words]\n"
         "       vexa --help | --version | --check [words...] | --html [words...]\n"
         "\n"
         "Reads the BBS's files from the directory named by GTPATH, writes its reports to\n"
         "the caller's line (standard output) and reads the caller's keys from standard\n"
         "input. Option words are read first, wherever they stand; command words then run\n"
         "in the order they stand. Words compare exactly, case counting. No words: the\n"
         "help screen. --check reads GT.CNF, VEXA.CNF and the files the words would read,\n"
         "writes nothing, and reports each file, bad settings line and unknown word; exit\n"
         "code 0 when all is well, 1 otherwise. --html runs the words with no caller (no\n"
         "key is read, prompts go on at once) and writes, instead of the caller's bytes,\n"
         "one HTML page showing what the caller's ANSI terminal would show.\n"
         "\n"
         "Command words:\n";
  WriteWordList(out, CommandWordList());
  out << "\nOption words:\n";
  WriteWordList(out, OptionWordList());
  out << "\n"
         "Environment:\n"
         "    GTPATH        the BBS directory (DOS form C:\\GT or a host path); unset: the\n"
         "                  current directory\n"
         "    VEXA_DRIVE_X  the host directory that DOS drive X: stands for (default /;\n"
         "                  on Windows the drive X: itself)\n"
         "    VEXA_DRIVE    the drive of paths starting with \\ that name none (default C)\n"
         "    VEXA_CONSOLE  door mode's local screen and keyboard; empty: none\n"
         "                  (default /dev/tty; on Windows the console)\n"
         "    VEXA_CHARSET  the caller's character set: cp437, utf8, auto (default auto)\n"
         "    VEXA_CONSOLE_CHARSET  the local screen's: cp437, utf8, auto (default auto)\n"
         "    NO_COLOR      set, not empty: no colours at a terminal (not for a door)\n"
         "    VEXA_LINE_TIMEOUT  seconds a write to the caller's line may take nothing\n"
         "                  before the line counts as dropped; 0: never (default 180)\n"
         "\n"
         "Exit codes:\n"
         "    0, or the sum of 1 (ANSI?), 2 (unread?), 4 (logonOK?), 8 (msgexit); or the\n"
         "    caller's speed / 100 (baud?). A file that cannot be opened, read or written\n"
         "    ends the run with a line on standard error and its DOS run-time code:\n"
         "    2 file not found, 3 path not found, 5 access denied, 100 read fault,\n"
         "    101 write fault; out of memory: 203. The codes 2, 3 and 5 are levels too:\n"
         "    standard error tells them apart (\"Runtime error ...\"), and tells of a\n"
         "    hang-up (\"vexa: input ended: ...\").\n"
         "\n"
         "The manual: man vexa. Report bugs to: <" VEXA_BUG_ADDRESS ">\n";
  return out.str();
}

namespace {

// The version, copyright and licence lines of "--version".
std::string VersionText() {
  return "vexa " VEXA_VERSION
         "\n"
         "Copyright (c) 2026 The VEXA developers\n"
         "License MIT: the MIT License <https://opensource.org/license/mit>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace

// True means the arguments are dealt with and exitCode is set; false means a run should go on,
// with exitCode left as it was.
bool HandleHostOption(const std::vector<std::string>& args, std::ostream& out, std::ostream& errors,
                      int& exitCode) {
  const std::string* found = nullptr;
  for (const std::string& arg : args) {
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // A bare "--" counts too and ends as an unknown option.
    if (arg.rfind("--", 0) == 0) {
      found = &arg;
      break;
    }
  }
  if (found == nullptr) return false;
  const std::string& word = *found;
  if (word == "--html") {
    // A page run: the other words are the run's own, and no other "--" word has a place there.
    for (const std::string* other = found + 1; other != args.data() + args.size(); ++other) {
      // A second "--html" is refused here as well.
      if (other->rfind("--", 0) == 0) {
        errors << "vexa: --html takes the words of a run, not " << *other << "\n";
        exitCode = 1;
        return true;
      }
    }
    // The arguments are not changed, so "--html" is still among them when the caller goes on.
    return false;
  }
  if (word == "--help") {
    out << UsageText();
    exitCode = 0;
  } else if (word == "--version") {
    out << VersionText();
    exitCode = 0;
  } else if (word == "--check") {
    // The words after it are the ones a batch file would give.
    const auto after = std::find(args.begin(), args.end(), word) + 1;
    // Words before "--check" are not passed on: "today --check gtlog" checks only "gtlog". The
    // search above cannot fail, as the word was taken from this same list.
    exitCode = RunSysopCheck(std::vector<std::string>(after, args.end()),
                             platform::ProcessEnvironment(), out);
  } else {
    errors << "vexa: unknown option " << word << " (vexa --help lists the words)\n";
    exitCode = 1;
  }
  return true;
}

}  // namespace vexa::app
