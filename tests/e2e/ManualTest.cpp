// The manual page describes every word the command line knows and every key the built program
// writes VEXA.CNF with: a word added to the program without its manual entry fails here.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BbsDir.h"
#include "app/CommandLine.h"
#include "app/HostOptions.h"

namespace vexa::app {
namespace {

std::string ReadSourceFile(const std::string& name) {
  std::ifstream in(std::string(VEXA_SOURCE_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ReadManual() {
  return ReadSourceFile("docs/vexa.1");
}

// The lines of a text, each without its line end (LF or CR LF).
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The part of the manual from the line ".SH <name>" to the next section.
std::string Section(const std::string& manual, const std::string& name) {
  const size_t start = manual.find(".SH " + name + "\n");
  if (start == std::string::npos) return "";
  const size_t end = manual.find("\n.SH ", start + 1);
  return manual.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The key of a VEXA.CNF line: before its "=", and only the first word of a Define or Stamp key.
std::string KeyOf(const std::string& line) {
  std::string key = line.substr(0, line.find('='));
  key = key.substr(0, key.find(' '));
  return key;
}

// The example VEXA.CNF as it ships.
std::vector<std::string> ExampleSettings() {
  return Lines(ReadSourceFile("examples/VEXA.CNF"));
}

// Runs a shell command; its output (standard error included) and exit code.
struct CommandResult {
  std::string output;
  int exitCode = -1;
};
CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    result.output.append(buffer, got);
  }
  const int status = pclose(pipe);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

bool Installed(const std::string& tool) {
  return RunCommand("command -v " + tool + " >/dev/null").exitCode == 0;
}

// An entry of the manual names a word in bold at the start of its paragraph.
bool HasEntry(const std::string& manual, const std::string& word) {
  return manual.find(".B " + word + "\n") != std::string::npos ||
         manual.find(".B " + word + " ") != std::string::npos ||
         manual.find(".BR " + word + " ") != std::string::npos;
}

TEST(Manual, DescribesEveryCommandAndOptionWord) {
  const std::string manual = ReadManual();
  ASSERT_FALSE(manual.empty());
  const std::vector<std::string> commands = CommandWordList();
  const std::vector<std::string> options = OptionWordList();
  ASSERT_FALSE(commands.empty());
  ASSERT_FALSE(options.empty());
  for (const std::string& word : commands) EXPECT_TRUE(HasEntry(manual, word)) << word;
  for (const std::string& word : options) EXPECT_TRUE(HasEntry(manual, word)) << word;
}

TEST(Manual, DescribesEveryKeyTheSettingsFileIsWrittenWith) {
  const std::string manual = ReadManual();
  testing::BbsDir bbs;
  bbs.Write("GT.CNF", "LO .\r\n");
  const testing::VexaResult result = bbs.Run({"LF"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::istringstream written(bbs.Read("VEXA.CNF"));
  std::string line;
  int keys = 0;
  while (std::getline(written, line)) {
    const std::string key = line.substr(0, line.find(' '));
    if (key.empty()) continue;
    ++keys;
    EXPECT_TRUE(HasEntry(manual, key)) << key;
  }
  EXPECT_GT(keys, 20);
}

// The checkers of manual pages find nothing to say: mandoc's lint (style included) and man's
// formatter warnings. A checker that is not installed is passed over, with a note.
TEST(Manual, PassesTheManualCheckers) {
  const std::string page = std::string(VEXA_SOURCE_DIR) + "/docs/vexa.1";
  struct Checker {
    std::string tool;
    std::string command;
  };
  const std::vector<Checker> checkers = {
      {"mandoc", "mandoc -Tlint " + page},
      {"man", "MANWIDTH=80 man --warnings -l " + page + " 2>&1 >/dev/null"},
  };
  int ran = 0;
  for (const Checker& checker : checkers) {
    if (!Installed(checker.tool)) {
      std::cout << checker.tool << " is not installed: the manual page is not checked by it\n";
      continue;
    }
    ++ran;
    const CommandResult result = RunCommand(checker.command);
    EXPECT_EQ(result.exitCode, 0) << checker.command;
    EXPECT_EQ(result.output, "") << checker.command;
  }
  if (ran == 0) GTEST_SKIP() << "neither mandoc nor man is installed";
}

// The manual names the bug address --help ends with, and has the sections a manual page has.
TEST(Manual, HasItsClosingSectionsAndTheBugAddress) {
  const std::string manual = ReadManual();
  for (const char* name : {"BUGS", "AUTHORS", "SEE ALSO"}) {
    EXPECT_NE(Section(manual, name), "") << name;
  }
  const std::string usage = UsageText();
  const size_t open = usage.rfind('<');
  const size_t close = usage.rfind('>');
  ASSERT_TRUE(open != std::string::npos && close > open) << usage;
  std::string address = usage.substr(open + 1, close - open - 1);
  // In the page's source a hyphen is written \-.
  for (size_t at = address.find('-'); at != std::string::npos; at = address.find('-', at + 3)) {
    address.replace(at, 1, "\\-");
  }
  EXPECT_NE(Section(manual, "BUGS").find(address), std::string::npos) << address;
}

// The example VEXA.CNF holds the program's own defaults (every line a first run writes), and a
// line for every key the manual describes; vexa reads it without a bad line.
TEST(Manual, ExampleSettingsHoldTheDefaultsAndEveryKey) {
  const std::vector<std::string> example = ExampleSettings();
  ASSERT_FALSE(example.empty());
  std::set<std::string> exampleKeys;
  for (const std::string& line : example) exampleKeys.insert(KeyOf(line));

  testing::BbsDir fresh;
  fresh.Write("GT.CNF", "LO .\r\n");
  ASSERT_EQ(fresh.Run({"LF"}).exitCode, 0);
  const std::set<std::string> exampleLines(example.begin(), example.end());
  const std::vector<std::string> defaults = Lines(fresh.Read("VEXA.CNF"));
  ASSERT_FALSE(defaults.empty()) << "the first run wrote no VEXA.CNF";
  for (const std::string& line : defaults) {
    EXPECT_EQ(exampleLines.count(line), 1u) << "the example lacks the default line " << line;
  }

  // Each entry of the manual's settings: ".B Key", ".BR Key1 ", " Key2", ".B Define \fIname...".
  std::istringstream settings(Section(ReadManual(), "SETTINGS"));
  bool entry = false;
  int entries = 0;
  for (std::string line; std::getline(settings, line); entry = line == ".TP") {
    if (!entry) continue;
    ++entries;
    std::istringstream words(line);
    std::string macro;
    words >> macro;
    for (std::string word; words >> word;) {
      if (word.front() == '"' || word.front() == '\\') continue;
      EXPECT_EQ(exampleKeys.count(KeyOf(word)), 1u) << "the example lacks the key " << word;
      if (macro == ".B") break;
    }
  }
  EXPECT_GT(entries, 0) << "the manual's SETTINGS section has no entry";

  testing::BbsDir bbs;
  bbs.Write("GT.CNF", "LO .\r\n");
  bbs.Write("VEXA.CNF", ReadSourceFile("examples/VEXA.CNF"));
  const testing::VexaResult result = bbs.Run({"LF"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out.find("Error ["), std::string::npos) << result.out;
  EXPECT_EQ(result.err, "");
}

// The manual shows the example VEXA.CNF as it ships, line for line.
TEST(Manual, ShowsTheExampleSettingsFile) {
  const std::string example = Section(ReadManual(), "EXAMPLE");
  const std::string opening = ".RS 4\n.nf\n";
  const size_t start = example.find(opening);
  ASSERT_NE(start, std::string::npos);
  const size_t end = example.find("\n.fi\n", start);
  ASSERT_NE(end, std::string::npos);
  std::string shown = example.substr(start + opening.size(), end - start - opening.size());
  // The page's escapes for backslash, apostrophe and hyphen, undone.
  for (const auto& [escape, character] : std::vector<std::pair<std::string, std::string>>{
           {"\\e", "\\"}, {"\\(aq", "'"}, {"\\-", "-"}}) {
    for (size_t at = shown.find(escape); at != std::string::npos;
         at = shown.find(escape, at + character.size())) {
      shown.replace(at, escape.size(), character);
    }
  }
  EXPECT_EQ(Lines(shown), ExampleSettings());
}

}  // namespace
}  // namespace vexa::app
