// VEXA.CNF: defaults, reading, bad lines and their reports, and the write-back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "ConfigFixture.h"
#include "DefaultSettings.h"
#include "app/MainFlow.h"
#include "config/ValueReaders.h"
#include "platform/IoError.h"
#include "text/Text.h"

namespace vexa::config {
namespace {

using testing::ConfigRun;

using testing::kDefaultSettingsFile;

// Every key with a value other than its default, and two entries of every repeatable kind.
const std::string kFullFile =
    "BoardName = 'The Board'\r\n"
    "Country = 'Wales'\r\n"
    "LogTotalsTitle = 'Totals'\r\n"
    "WorkingStates = '.oO'\r\n"
    "WorkingColour = 'RGB'\r\n"
    "Postman = 'Bob's mail'\r\n"
    "USdate = True\r\n"
    "PauseTimer = False\r\n"
    "EchoString = 'ECHO'\r\n"
    "MailDrive = 'D'\r\n"
    "LogBodge = '###'\r\n"
    "PhoneText = 'Digits please'\r\n"
    "MinPhoneLen = 7\r\n"
    "MinPasswordLen = 6\r\n"
    "PauseWait = -5\r\n"
    "LastN = 32767\r\n"
    "VerifyOdds = -32768\r\n"
    "VerifyTries = 2\r\n"
    "DataBaseFormat = 4\r\n"
    "TimeStamp = -2147483648\r\n"
    "LastScan = 2147483647\r\n"
    "DegradeLevel = 'D'\r\n"
    "Pause = 'Space'\r\n"
    "NonSysop = 'Ann Other'\r\n"
    "NonSysop = 'Joe Bloggs'\r\n"
    "Trougher = 'Level A FileRatio 5 ToLevel B'\r\n"
    "Uploader = 'Level C FileRatio -3 ByteRatio 10 ToLevel D Message Thanks'\r\n"
    "Define logon = 'door gtlog messages'\r\n"
    "Define  = 'time'\r\n"
    "Stamp weekly = 'Weekly scan'\r\n"
    "Stamp daily = ''\r\n";

// The same file after one run: each repeatable kind in the reverse order.
const std::string kFullFileFlipped =
    kFullFile.substr(0, kFullFile.find("NonSysop")) +
    "NonSysop = 'Joe Bloggs'\r\n"
    "NonSysop = 'Ann Other'\r\n"
    "Uploader = 'Level C FileRatio -3 ByteRatio 10 ToLevel D Message Thanks'\r\n"
    "Trougher = 'Level A FileRatio 5 ToLevel B'\r\n"
    "Define  = 'time'\r\n"
    "Define logon = 'door gtlog messages'\r\n"
    "Stamp daily = ''\r\n"
    "Stamp weekly = 'Weekly scan'\r\n";

TEST(SettingsFileTest, MissingFileKeepsDefaultsAndIsCreatedWithThem) {
  ConfigRun r;
  app::ReadRunSettings(*r.run);
  EXPECT_EQ(r.host.output, "");
  EXPECT_EQ(r.Written(), kDefaultSettingsFile);
}

TEST(SettingsFileTest, FullFileRoundTripsByteForByte) {
  ConfigRun first;
  first.Read(kFullFile);
  EXPECT_EQ(first.host.output, "") << first.Plain();
  EXPECT_EQ(first.Written(), kFullFileFlipped);

  ConfigRun second;
  second.Read(kFullFileFlipped);
  EXPECT_EQ(second.Written(), kFullFile);
}

TEST(SettingsFileTest, DefaultFileRoundTripsByteForByte) {
  ConfigRun r;
  r.Read(kDefaultSettingsFile);
  EXPECT_EQ(r.Written(), kDefaultSettingsFile);
}

TEST(SettingsFileTest, LinesSplitAtFirstEqualsAndTrimOnlySpaces) {
  ConfigRun r;
  r.Read(
      "BoardName   =   'My board'   \r\n"
      "Country='a=b'\r\n"
      "Postman = '\t'\r\n"
      "LogBodge = '''\r\n"
      "EchoString = '\r\n");
  EXPECT_EQ(r.host.output, "") << r.Plain();
  EXPECT_EQ(r.run->settings.BoardName, "My board");
  EXPECT_EQ(r.run->settings.Country, "a=b");
  EXPECT_EQ(r.run->settings.Postman, "\t");  // only the space character is trimmed
  EXPECT_EQ(r.run->settings.LogBodge, "'");
  EXPECT_EQ(r.run->settings.EchoString, "");  // a lone quote is the empty text
}

TEST(SettingsFileTest, LaterLineWinsAndLongTextsAreCut) {
  ConfigRun r;
  r.Read("PauseWait = 5\r\nPauseWait = 7\r\nPhoneText = '" + std::string(90, 'x') + "'\r\n");
  EXPECT_EQ(r.run->settings.PauseWait, 7);
  EXPECT_EQ(r.run->settings.PhoneText, std::string(80, 'x'));
}

TEST(SettingsFileTest, PauseKeysSetTheLetter) {
  struct Case {
    std::string line;
    char letter;
    bool reported;
    const char* writtenBack;
    bool kept;  // the line set nothing and stays as the file's first line, for the sysop
  };
  const Case cases[] = {
      {"Pause = 'Space'", 'S', false, "Pause = 'Space'", false},
      {"Pause = 'Enter'", 'E', false, "Pause = 'Enter'", false},
      {"Pause = 'Random'", 'R', false, "Pause = 'Random'", false},
      {"Pause = 'enter'", 'e', true, "Pause = 'Random'", false},  // used, acts as Random
      {"Pause = ''", 'R', true, "Pause = 'Random'", true},
      {"Pause = Space", 'R', true, "Pause = 'Random'", true},
      {"RandomPause = False", 'E', false, "Pause = 'Enter'", false},
      {"RandomPause = True", 'R', false, "Pause = 'Random'", false},
      {"RandomPause = no", 'R', true, "Pause = 'Random'", true},
  };
  for (const Case& c : cases) {
    ConfigRun r;
    r.Read(c.line + "\r\n");
    EXPECT_EQ(r.run->settings.Pause, c.letter) << c.line;
    EXPECT_EQ(r.Reports(), c.reported ? 1 : 0) << c.line;
    const std::string written = r.Written();
    EXPECT_NE(written.find(std::string(c.writtenBack) + "\r\n"), std::string::npos) << c.line;
    EXPECT_EQ(written.rfind(c.line + "\r\n", 0) == 0, c.kept) << c.line << " in\n" << written;
    // Standard error says whether the reported line stays in the file.
    if (c.reported) {
      const std::vector<std::string>& told = r.host.sysopLines;
      const auto note = std::find_if(told.begin(), told.end(), [](const std::string& line) {
        return line.find("VEXA.CNF line 1 is bad") != std::string::npos;
      });
      ASSERT_NE(note, told.end()) << c.line;
      EXPECT_EQ(note->find("(kept as it is)") != std::string::npos, c.kept) << *note;
    }
    if (!c.kept) {
      EXPECT_EQ(written.find("RandomPause"), std::string::npos) << c.line;
    }
  }
}

TEST(SettingsFileTest, NumberValues) {
  struct Case {
    const char* value;
    bool good;
    int32_t number;
  };
  const Case cases[] = {
      {"15", true, 15},     {"+15", true, 15},        {"$F", true, 15},          {"$f", true, 15},
      {"-$10", true, -16},  {"-32768", true, -32768}, {"32767", true, 32767},    {"15x", false, 0},
      {"", false, 0},       {"+", false, 0},          {"$", false, 0},           {"1 5", false, 0},
      {"1.5", false, 0},    {"32768", false, 0},  // does not fit a 16-bit setting
      {"-32769", false, 0}, {"$FFFF", false, 0},      {"99999999999", false, 0},
  };
  for (const Case& c : cases) {
    int16_t number = 77;
    EXPECT_EQ(ReadNumberValue(c.value, number), c.good) << c.value;
    EXPECT_EQ(number, c.good ? c.number : 77) << c.value;
  }
  const std::pair<const char*, bool> longCases[] = {
      {"2147483647", true},   {"-2147483648", true}, {"2147483648", false},
      {"-2147483649", false}, {"$7FFFFFFF", true},   {"$80000000", false},
  };
  for (const auto& [value, good] : longCases) {
    int32_t number = 77;
    EXPECT_EQ(ReadLongNumberValue(value, number), good) << value;
  }
}

// Each bad line is shown between "Error [" and "] Please tell sysop" and leaves its setting as it
// was; the lines around it still count.
TEST(SettingsFileTest, BadLinesAreReportedAndChangeNothing) {
  const char* const badLines[] = {
      "USdate = true",    "LastN = 15x",        "LastN = 40000",        "Country = Wales",
      "Country = 'Wales", "Country =",          "country = 'x'",        "Country =\t'Wales'",
      "Unknown = 'x'",    "No equals sign",     "TimeStamp = 1e3",      "NonSysop = Bob",
      "Define go = time", "Stamp s = unquoted", "PauseTimer = False x",
  };
  for (const char* bad : badLines) {
    ConfigRun r;
    r.host.remoteIsFile = true;  // no caller: the pause goes on, and no hang-up is told of
    r.Read(std::string("LastN = 12\r\n") + bad + "\r\nVerifyTries = 4\r\n");
    EXPECT_EQ(r.Reports(), 1) << bad;
    // The line as it stands, a control character shown as "?".
    EXPECT_NE(r.Plain().find("\r\nError [" + text::Printable(bad) + "] Please tell sysop\r\n\r\n"),
              std::string::npos)
        << bad;
    EXPECT_EQ(r.run->settings.LastN, 12) << bad;
    EXPECT_EQ(r.run->settings.VerifyTries, 4) << bad;
    // The sysop is told on standard error, once, with the file and the line's number.
    ASSERT_EQ(r.host.sysopLines.size(), 1u) << bad;
    EXPECT_EQ(r.host.sysopLines[0], "vexa: " + r.bbs.File("VEXA.CNF") +
                                        " line 2 is bad (kept as it is): " + text::Printable(bad));
    // Nothing else moved: the file written back is the default file with the two good lines,
    // and the bad line as it was, still the second line, for the sysop to mend.
    std::string expected = kDefaultSettingsFile;
    expected.replace(expected.find("LastN = 10"), 10, "LastN = 12");
    expected.replace(expected.find("VerifyTries = 3"), 15, "VerifyTries = 4");
    expected.insert(expected.find("\r\n") + 2, std::string(bad) + "\r\n");
    EXPECT_EQ(r.Written(), expected) << bad;
  }
}

TEST(SettingsFileTest, ReportIsColouredAndFollowedByThePausePrompt) {
  ConfigRun r;
  r.host.remoteEndsWhenEmpty = false;
  r.host.randomValues = {1};  // the prompt asks for B
  r.host.Keys("B");
  r.Read("Oops\r\n");
  const std::string& out = r.host.output;
  // Colour 3 (cyan) around colour 13 (light magenta), the line ended twice, then the prompt.
  const std::string report =
      "\r\n\x1b[0;36mError [\x1b[1;35mOops\x1b[0;36m] Please tell sysop\r\n\r\n";
  ASSERT_EQ(out.substr(0, report.size()), report);
  EXPECT_NE(out.find("Please press B to continue", report.size()), std::string::npos);
  EXPECT_TRUE(r.host.remoteKeys.empty());
  EXPECT_FALSE(r.run->screen.input.CallerGone);
}

TEST(SettingsFileTest, EmptyFileGivesOneEmptyReport) {
  ConfigRun r;
  r.Read("");
  EXPECT_EQ(r.Reports(), 1);
  EXPECT_NE(r.Plain().find("Error [] Please tell sysop"), std::string::npos);
  EXPECT_EQ(r.Written(), kDefaultSettingsFile);
}

TEST(SettingsFileTest, LineEndsOfEveryKindAreRead) {
  for (const char* ending : {"\r\n", "\n", "\r"}) {
    ConfigRun r;
    r.Read(std::string("LastN = 3") + ending + "Country = 'Here'" + ending + "USdate = True");
    EXPECT_EQ(r.Reports(), 0) << r.Plain();
    EXPECT_EQ(r.run->settings.LastN, 3);
    EXPECT_EQ(r.run->settings.Country, "Here");
    EXPECT_TRUE(r.run->settings.USdate);
  }
}

TEST(SettingsFileTest, BlankLineAtTheEndIsReported) {
  ConfigRun r;
  r.Read("LastN = 3\r\n\r\n");
  EXPECT_EQ(r.Reports(), 1);
  EXPECT_NE(r.Plain().find("Error [] Please tell sysop"), std::string::npos);
}

TEST(SettingsFileTest, LineLongerThan255IsCutAndTheNextLineStillRead) {
  ConfigRun r;
  const std::string huge = "BoardName = '" + std::string(100 * 1024, 'x') + "'";
  r.Read(huge + "\r\nLastN = 4\r\n");
  EXPECT_EQ(r.Reports(), 1);  // the closing quote was beyond the cut
  EXPECT_EQ(r.run->settings.BoardName, "Quendry's Lair");
  EXPECT_EQ(r.run->settings.LastN, 4);
  const std::string plain = r.Plain();
  const size_t start = plain.find("Error [") + 7;
  const size_t end = plain.find("] Please tell sysop");
  std::string shown = plain.substr(start, end - start);
  // The line as read, cut at 255 characters (the output wraps it, so spaces and line ends are
  // taken out before the check).
  std::erase(shown, '\r');
  std::erase(shown, '\n');
  std::erase(shown, ' ');
  EXPECT_EQ(shown, "BoardName='" + std::string(255 - 13, 'x'));
}

TEST(SettingsFileTest, GarbageAndControlBytesAreShownSafelyAndGoodLinesKept) {
  ConfigRun r;
  std::string garbage;
  for (int i = 0; i < 4096; ++i) {
    const char c = static_cast<char>((i * 131 + 7) % 256);
    if (c != 26) garbage += c;  // Ctrl-Z would end the text file
  }
  const std::string nulKey = std::string("Last\0N = 9", 10);
  const std::string nulValue = std::string("Postman = 'a\0b'", 15);
  r.Read("LastN = 5\r\n" + garbage + "\r\n\x1b[2J = 'x'\r\n" + nulKey + "\r\n" + nulValue +
         "\r\nMinPhoneLen = 8\r\n");
  EXPECT_GE(r.Reports(), 3);
  EXPECT_EQ(r.run->settings.LastN, 5);
  EXPECT_EQ(r.run->settings.MinPhoneLen, 8);
  EXPECT_EQ(r.run->settings.Postman, std::string("a\0b", 3));  // held as it stands
  // No byte of the file reaches the caller as a control character.
  std::string withoutColours = r.Plain();
  for (char c : withoutColours) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '\r' || c == '\n' || c == '\b') continue;
    EXPECT_TRUE(code >= 32 && code != 127) << "control byte " << int(code);
  }
  EXPECT_NE(withoutColours.find("Error [?[2J = 'x']"), std::string::npos);
  EXPECT_NE(withoutColours.find("Error [Last?N = 9]"), std::string::npos);
}

TEST(SettingsFileTest, DirectoryInPlaceOfTheFileEndsTheRunWithARunTimeError) {
  ConfigRun r;
  std::filesystem::create_directory(r.bbs.File("VEXA.CNF"));
  EXPECT_THROW(app::ReadRunSettings(*r.run), platform::RunTimeFailure);
}

TEST(SettingsFileTest, ChangesMadeDuringTheRunAreStored) {
  ConfigRun r;
  r.Read(kDefaultSettingsFile);
  r.run->settings.TimeStamp = 49000000;
  r.run->settings.USdate = true;
  const std::string written = r.Written();
  EXPECT_NE(written.find("USdate = True\r\n"), std::string::npos);
  EXPECT_NE(written.find("DataBaseFormat = 1\r\nTimeStamp = 49000000\r\nDegradeLevel"),
            std::string::npos);
}

TEST(SettingsFileTest, StampsOfZeroAreNotWritten) {
  ConfigRun r;
  r.Read("TimeStamp = 7\r\nTimeStamp = 0\r\nLastScan = 0\r\n");
  EXPECT_EQ(r.Reports(), 0) << r.Plain();
  EXPECT_EQ(r.Written(), kDefaultSettingsFile);
}

TEST(SettingsFileTest, NonSysopNamesAreCutAndMatchedExactly) {
  ConfigRun r;
  r.Read("NonSysop = 'A'\r\nNonSysop = 'B'\r\nNonSysop = '" + std::string(40, 'n') + "'\r\n");
  EXPECT_TRUE(NonSysopListed(r.run->settings, "A"));
  EXPECT_FALSE(NonSysopListed(r.run->settings, "a"));
  EXPECT_TRUE(NonSysopListed(r.run->settings, std::string(35, 'n')));
  EXPECT_FALSE(NonSysopListed(r.run->settings, std::string(29, 'n')));
  const std::string written = r.Written();
  EXPECT_NE(written.find("NonSysop = '" + std::string(30, 'n') +
                         "'\r\nNonSysop = 'B'\r\nNonSysop = 'A'\r\n"),
            std::string::npos);
}

// The temporary file of the replace cannot be made (VEXA.CNF links to a file whose name leaves
// no room for a temporary name beside it, which stops root too): the run ends with a run-time
// error naming VEXA.CNF, and the old file is untouched.
TEST(SettingsFileTest, FailedWriteLeavesTheOldFileAndEndsWithARunTimeError) {
  ConfigRun r;
  r.bbs.Write("GT.CNF", "LO " + r.bbs.path() + "\r\n");
  const std::string old = "LastN = 3\r\nBogus line\r\n";
  const std::string longName = std::string(240, 'L') + ".CNF";
  r.bbs.Write(longName, old);
  std::filesystem::create_symlink(longName, r.bbs.File("VEXA.CNF"));
  std::string errors;
  const int code = app::RunProgram(*r.run, errors);
  EXPECT_NE(code, 0);
  EXPECT_NE(errors.find("VEXA.CNF"), std::string::npos) << errors;
  EXPECT_EQ(r.bbs.Read(longName), old);
}

// The write-back reads the file again: what others wrote meanwhile stays, and only what this run
// changed is put into it. Bad lines met then are not shown (the caller saw the file at start);
// those this run showed go as always, and the ones written meanwhile stay, at the end, for the
// next run to show.
TEST(SettingsWriteBackTest, OnlyThisRunsChangesGoOverTheFileAsItIsNow) {
  ConfigRun r;
  r.Read("LastN = 12\r\nCountry = 'Start'\r\nNonSysop = 'A'\r\nSeen bad\r\n");
  ASSERT_EQ(r.Reports(), 1);
  r.run->settings.USdate = true;     // changed by this run
  r.run->settings.TimeStamp = 4242;  // changed by this run
  r.run->settings.LastN = 13;        // changed, then back: no change
  r.run->settings.LastN = 12;
  const std::string outputBefore = r.host.output;
  // Meanwhile another run or the sysop rewrote the file.
  r.bbs.Write("VEXA.CNF",
              "LastN = 20\r\nCountry = 'Edited'\r\nNonSysop = 'B'\r\nNonSysop = 'C'\r\n"
              "Bogus line\r\nSeen bad\r\nTrougher = 'Level A FileRatio 5 Colour red'\r\n");
  const std::string written = r.Written();
  std::string expected = kDefaultSettingsFile;
  expected.replace(expected.find("LastN = 10"), 10, "LastN = 20");
  expected.replace(expected.find("Country = 'the United Kingdom'"), 30, "Country = 'Edited'");
  expected.replace(expected.find("USdate = False"), 14, "USdate = True");
  expected.replace(expected.find("DegradeLevel"), 0, "TimeStamp = 4242\r\n");
  // The file's lists, flipped as always; the entry that its unknown keyword did not stop is
  // written as an entry only.
  expected += "NonSysop = 'C'\r\nNonSysop = 'B'\r\nTrougher = 'Level A FileRatio 5'\r\n";
  // The bad lines of the file as it is now, each at its own line number (5 and 6), the one this
  // run showed too: every run shows them until the sysop mends them.
  size_t fifth = 0;
  for (int line = 0; line < 4; ++line) fifth = expected.find("\r\n", fifth) + 2;
  expected.insert(fifth, "Bogus line\r\nSeen bad\r\n");
  EXPECT_EQ(written, expected);
  EXPECT_EQ(r.host.output, outputBefore);  // nothing met at the end is shown
}

// Only the file's bytes tell whether it is as the run read it: an edit of the same size made
// within the same second (its time put back too) is still read again, and the lists come out
// flipped from the file as it is now.
TEST(SettingsWriteBackTest, AnEditOfTheSameSizeAndTimeIsReadAgain) {
  struct Case {
    const char* what;
    std::string edited;
    std::string expectedEnd;  // the entries written after the single values
  };
  const std::string start = "LastN = 12\r\nNonSysop = 'A'\r\nNonSysop = 'B'\r\n";
  const Case cases[] = {
      {"a value", "LastN = 13\r\nNonSysop = 'A'\r\nNonSysop = 'B'\r\n",
       "NonSysop = 'B'\r\nNonSysop = 'A'\r\n"},
      {"a list's order", "LastN = 12\r\nNonSysop = 'B'\r\nNonSysop = 'A'\r\n",
       "NonSysop = 'A'\r\nNonSysop = 'B'\r\n"},
      {"put back as it was", start, "NonSysop = 'B'\r\nNonSysop = 'A'\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigRun r;
    r.Read(start);
    const std::string path = r.bbs.File("VEXA.CNF");
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    r.bbs.Write("VEXA.CNF", c.edited);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const std::string written = r.Written();
    const std::string lastN = c.edited.substr(0, c.edited.find("\r\n"));
    EXPECT_NE(written.find(lastN + "\r\n"), std::string::npos) << written;
    ASSERT_GE(written.size(), c.expectedEnd.size());
    EXPECT_EQ(written.substr(written.size() - c.expectedEnd.size()), c.expectedEnd);
  }
}

// A kept line goes back at its own line number among the written entries, and one whose number
// lies past them follows them, in the order of the numbers.
TEST(SettingsWriteBackTest, KeptLinesGoBackAtTheirOwnNumbers) {
  struct Case {
    std::vector<int> numbers;   // of the kept lines, as read
    std::vector<int> expected;  // the line each stands at in the text written
  };
  const Case cases[] = {
      {{1}, {1}},   {{1, 2}, {1, 2}},     {{5, 7}, {5, 7}},   {{22}, {22}},
      {{23}, {23}}, {{40, 50}, {23, 24}}, {{3, 60}, {3, 24}}, {{21, 22, 23}, {21, 22, 23}},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.NonSysopList.push_front("A");  // 22 entries in all
    for (const int number : c.numbers) {
      settings.UnusableLines.push_back({number, "Kept " + std::to_string(number)});
    }
    std::vector<std::string> lines;
    std::istringstream written(SettingsText(settings));
    for (std::string line; std::getline(written, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 22 + c.numbers.size());
    for (size_t i = 0; i < c.numbers.size(); ++i) {
      const size_t at = static_cast<size_t>(c.expected[i] - 1);
      EXPECT_EQ(lines[at], "Kept " + std::to_string(c.numbers[i]) + "\r") << "line " << at + 1;
    }
    // The entries keep their order around the kept lines.
    std::vector<std::string> entries;
    for (const std::string& line : lines) {
      if (line.rfind("Kept ", 0) != 0) entries.push_back(line + "\n");
    }
    std::string rest;
    for (const std::string& entry : entries) rest += entry;
    EXPECT_EQ(rest, kDefaultSettingsFile + "NonSysop = 'A'\r\n");
  }
}

// A file that would be written back byte for byte as it is stays the very file it was (same
// inode, same time, no temporary beside it); any difference, a flipped list or a dropped final
// Ctrl-Z or bad line included, writes it anew.
TEST(SettingsWriteBackTest, AFileThatWouldComeOutTheSameIsLeftAlone) {
  struct Case {
    const char* what;
    std::string file;
    bool changeInMemory;
    bool leftAlone;
  };
  const Case cases[] = {
      {"as written", kDefaultSettingsFile, false, true},
      {"a setting changed", kDefaultSettingsFile, true, false},
      {"lists flipped", kFullFile, false, false},
      {"final Ctrl-Z", kDefaultSettingsFile + "\x1a", false, false},
      {"bad line kept where it was", kDefaultSettingsFile + "Bogus\r\n", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigRun r;
    r.Read(c.file);
    if (c.changeInMemory) r.run->settings.USdate = true;
    const std::string path = r.bbs.File("VEXA.CNF");
    const struct timespec old[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const std::string written = r.Written();
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    const bool untouched = after.st_ino == before.st_ino && after.st_mtime == 1000;
    EXPECT_EQ(untouched, c.leftAlone);
    EXPECT_EQ(written == c.file, c.leftAlone);
    for (const auto& entry : std::filesystem::directory_iterator(r.bbs.path())) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos);
    }
  }
}

// Every single-valued setting changed in memory reaches the file, so a command need only set
// its field.
TEST(SettingsWriteBackTest, EverySingleValueChangedIsStored) {
  ConfigRun full;
  full.Read(kFullFile);
  ConfigRun r;
  r.Read(kDefaultSettingsFile);
  r.run->settings = full.run->settings;
  const std::string written = r.Written();
  EXPECT_EQ(written, kFullFile.substr(0, kFullFile.find("NonSysop")));
}

TEST(SettingsWriteBackTest, AFileThatIsGoneIsWrittenWithTheChangesOverDefaults) {
  ConfigRun r;
  r.Read("Country = 'Start'\r\n");
  r.run->settings.PauseTimer = false;
  std::filesystem::remove(r.bbs.File("VEXA.CNF"));
  std::string expected = kDefaultSettingsFile;
  expected.replace(expected.find("PauseTimer = True"), 17, "PauseTimer = False");
  EXPECT_EQ(r.Written(), expected);
}

// A Ctrl-Z inside the file is a character of its line; only one as the last byte ends the text.
TEST(SettingsWriteBackTest, CtrlZInsideLosesNothingAfterIt) {
  ConfigRun r;
  const std::string z = "\x1a";
  r.Read("LastN = 3\r\nPostman = 'Pat" + z + "'\r\nBad" + z + "line\r\nDefine go = 'LF'\r\n" + z);
  EXPECT_EQ(r.Reports(), 1);
  EXPECT_NE(r.Plain().find("Error [Bad?line] Please tell sysop"), std::string::npos);
  EXPECT_EQ(r.run->settings.Postman, "Pat" + z);
  const std::string written = r.Written();
  EXPECT_NE(written.find("LastN = 3\r\n"), std::string::npos);
  EXPECT_NE(written.find("Postman = 'Pat" + z + "'\r\n"), std::string::npos);
  EXPECT_NE(written.find("Define go = 'LF'\r\n"), std::string::npos);
  EXPECT_EQ(written.back(), '\n');  // the final Ctrl-Z is not written back
}

// A link of another owner (someone else's private file) is not read: its lines never reach
// the caller, and the run ends with access denied.
TEST(SettingsWriteBackTest, ALinkToAnotherOwnersFileIsNotRead) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to own a link as another user";
  ConfigRun r;
  r.bbs.Write("PRIVATE", "Secret line\r\n");
  std::filesystem::create_symlink(r.bbs.File("PRIVATE"), r.bbs.File("VEXA.CNF"));
  ASSERT_EQ(lchown(r.bbs.File("VEXA.CNF").c_str(), 65534, 65534), 0);
  try {
    app::ReadRunSettings(*r.run);
    ADD_FAILURE() << "read through a foreign link";
  } catch (const platform::RunTimeFailure& failure) {
    EXPECT_EQ(failure.error.code, platform::kAccessDenied);
    EXPECT_EQ(failure.error.path, r.bbs.File("VEXA.CNF"));
  }
  EXPECT_EQ(r.host.output, "");
  EXPECT_EQ(r.bbs.Read("PRIVATE"), "Secret line\r\n");
}

}  // namespace
}  // namespace vexa::config
