#include "app/HostOptions.h"

#include <algorithm>
#include <sstream>

#include "app/CommandLine.h"
#include "app/SysopCheck.h"
#include "platform/Host.h"

#ifndef VEXA_VERSION
#define VEXA_VERSION "unknown"
#endif

namespace vexa::app {

namespace {

// The words, wrapped at 78 columns after an indent of four.
void WriteWordList(std::ostream& out, const std::vector<std::string>& words) {
  std::string line = "   ";
  for (const std::string& word : words) {
    if (line.size() + 1 + word.size() > 78) {
      out << line << "\n";
      line = "   ";
    }
    line += " " + word;
  }
  out << line << "\n";
}

}  // namespace

std::string UsageText() {
  std::ostringstream out;
  out << "Usage: vexa [option words] [command words]\n"
         "       vexa --help | --version | --check [words...]\n"
         "\n"
         "Reads the BBS's files from the directory named by GTPATH, writes its reports to the\n"
         "caller's line (standard output) and reads the caller's keys from standard input.\n"
         "Option words are read first, wherever they stand; command words then run in the\n"
         "order they stand. Words compare exactly, case counting. No words: the help screen.\n"
         "--check reads GT.CNF, VEXA.CNF and the files the words would read, writes nothing,\n"
         "and reports each file, bad settings line and unknown word; exit code 0 when all is\n"
         "well, 1 otherwise.\n"
         "\n"
         "Command words:\n";
  WriteWordList(out, CommandWordList());
  out << "\nOption words:\n";
  WriteWordList(out, OptionWordList());
  out << "\n"
         "Environment:\n"
         "    GTPATH        the BBS directory (DOS form C:\\GT or a host path)\n"
         "    VEXA_DRIVE_X  the host directory that DOS drive X: stands for (default /)\n"
         "    VEXA_DRIVE    the drive of paths that start with \\ but name none (default C)\n"
         "    VEXA_CONSOLE  door mode's local screen and keyboard; empty: none (default /dev/tty)\n"
         "    VEXA_CHARSET  the caller's character set: cp437, utf8 or auto (default auto)\n"
         "\n"
         "Exit codes:\n"
         "    0, or the sum of 1 (ANSI?), 2 (unread?), 4 (logonOK?), 8 (msgexit); or the\n"
         "    caller's speed / 100 (baud?). A file that cannot be opened, read or written ends\n"
         "    the run with a line on standard error and its DOS run-time code: 2 file not\n"
         "    found, 3 path not found, 5 access denied, 100 read fault, 101 write fault.\n";
  return out.str();
}

bool HandleHostOption(const std::vector<std::string>& args, std::ostream& out, std::ostream& errors,
                      int& exitCode) {
  const std::string* found = nullptr;
  for (const std::string& arg : args) {
    if (arg.rfind("--", 0) == 0) {
      found = &arg;
      break;
    }
  }
  if (found == nullptr) return false;
  const std::string& word = *found;
  if (word == "--help") {
    out << UsageText();
    exitCode = 0;
  } else if (word == "--version") {
    out << "vexa " << VEXA_VERSION << "\n";
    exitCode = 0;
  } else if (word == "--check") {
    // The words after it are the ones a batch file would give.
    const auto after = std::find(args.begin(), args.end(), word) + 1;
    exitCode = RunSysopCheck(std::vector<std::string>(after, args.end()),
                             platform::ProcessEnvironment(), out);
  } else {
    errors << "vexa: unknown option " << word << " (vexa --help lists the words)\n";
    exitCode = 1;
  }
  return true;
}

}  // namespace vexa::app
