// "vexa --check": where each BBS file resolved, what is missing, bad settings lines with their
// numbers, unknown words with the word meant; exit code 0 only when all is well; nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BbsDir.h"
#include "TempDir.h"

namespace vexa::testing {
namespace {

std::string Snapshot(const std::string& dir) {
  std::string listing;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    listing += entry.path().string() + " " +
               (entry.is_regular_file() ? std::to_string(entry.file_size()) : "dir") + "\n";
  }
  return listing;
}

TEST(SysopCheck, ReportsEachFindingAndChangesNothing) {
  struct Case {
    std::string name;
    std::string settings;  // VEXA.CNF; empty: none
    std::vector<std::string> words;
    std::vector<std::string> env;
    int exitCode;
    std::vector<std::string> lines;        // each must appear in the report
    std::vector<std::string> absent = {};  // none of these may
  };
  // A drive no variable maps is the host's root, or the real drive on Windows.
#ifdef _WIN32
  const std::string unmappedMailout = "E:/MAILOUT/";
#else
  const std::string unmappedMailout = "/MAILOUT/";
#endif
  const std::vector<Case> cases = {
      {"all well",
       "Country = 'Here'\r\nDefine hi = 'time created'\r\n",
       {"hi", "LF"},
       {},
       0,
       {"VEXA.CNF: ", ": ok", "all is well"}},
      {"no settings file is no fault", "", {"time"}, {}, 0, {"not there, the defaults are used"}},
      {"bad line with its number",
       "Country = 'Here'\r\nLastN = many\r\nBogus\r\n",
       {"time"},
       {},
       1,
       {"VEXA.CNF line 2 is bad: LastN = many", "VEXA.CNF line 3 is bad: Bogus"}},
      {"numbers count past a Ctrl-Z inside the file",
       "Country = 'A\x1a'\r\nBogus\r\n",
       {"time"},
       {},
       1,
       {"VEXA.CNF line 2 is bad: Bogus"}},
      {"typo with the word meant",
       "",
       {"tiem", "ansi?", "xyzzy"},
       {},
       1,
       {"word \"tiem\" is no option, command, Define or Stamp; did you mean \"time\"?",
        "did you mean \"ANSI?\"?", "word \"xyzzy\" is no option, command, Define or Stamp\n"}},
      {"missing file of a command", "", {"netlog"}, {}, 1, {"GTNET.LOG: ", ": missing"}},
      {"character sets the host would refuse",
       "",
       {"time"},
       {"VEXA_CHARSET=latin1", "VEXA_CONSOLE_CHARSET=utf16"},
       1,
       {"VEXA_CHARSET=latin1 is not cp437, utf8 or auto (auto would be used)\n",
        "VEXA_CONSOLE_CHARSET=utf16 is not cp437, utf8 or auto (auto would be used)\n"}},
      {"a line time limit the host would refuse",
       "",
       {"time"},
       {"VEXA_LINE_TIMEOUT=2m"},
       1,
       {"VEXA_LINE_TIMEOUT=2m is not a whole number of seconds (180 would be used)\n"}},
      {"a line time limit in seconds", "", {"time"}, {"VEXA_LINE_TIMEOUT=30"}, 0, {"all is well"}},
      {"character sets of every kind the host takes",
       "",
       {"time"},
       {"VEXA_CHARSET=UTF-8", "VEXA_CONSOLE_CHARSET=cp437"},
       0,
       {"all is well"}},
      {"the scan reads the caller's line and the nodelist",
       "",
       {"messages"},
       {},
       1,
       {"GTUSER.BBS: ", "NODELIST.BBS: ", "GTMDIR.BBS: "}},
      {"but not for the sysop",
       "",
       {"sysop", "messages"},
       {},
       1,
       {"GTMDIR.BBS: "},
       {"GTUSER.BBS", "NODELIST.BBS"}},
      {"an ANSI chat reads the user file", "", {"door", "chat"}, {}, 1, {"USER.CTL: "}},
      {"a plain one does not",
       "",
       {"door", "noANSI", "chat"},
       {},
       1,
       {"SYSOP.BBS: "},
       {"USER.CTL"}},
      {"unmapped drive named",
       "MailDrive = 'E'\r\n",
       {"mailout"},
       {},
       1,
       {"MAILOUT: E:\\MAILOUT\\ -> " + unmappedMailout + ": missing (VEXA_DRIVE_E is not set)"}},
  };
  for (const Case& c : cases) {
    BbsDir bbs;
    bbs.WriteGtCnf("SM \\MSG\r\nCM 1\r\n");
    if (!c.settings.empty()) bbs.Write("VEXA.CNF", c.settings);
    const std::string before = Snapshot(bbs.path());
    VexaRun request = bbs.Request({"--check"});
    request.args.insert(request.args.end(), c.words.begin(), c.words.end());
    request.env.insert(request.env.begin(), c.env.begin(), c.env.end());
    const VexaResult result = RunVexa(request);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name << "\n" << result.out;
    for (const std::string& line : c.lines) {
      EXPECT_NE(result.out.find(line), std::string::npos) << c.name << ": " << line << "\n"
                                                          << result.out;
    }
    for (const std::string& line : c.absent) {
      EXPECT_EQ(result.out.find(line), std::string::npos) << c.name << ": " << line << "\n"
                                                          << result.out;
    }
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << c.name << ": plain text only";
    EXPECT_EQ(Snapshot(bbs.path()), before) << c.name << ": the check wrote something";
  }
}

TEST(SysopCheck, AWrongGtpathIsTheFirstThingSaid) {
  TempDir nowhere;
  VexaRun request;
  request.args = {"--check", "gtlog"};
  request.env = {"GTPATH=" + nowhere.path() + "/missing"};
  const VexaResult result = RunVexa(request);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out.rfind("GT.CNF: " + nowhere.path() + "/missing", 0), 0u) << result.out;
  EXPECT_NE(result.out.find(": missing"), std::string::npos);
}

// Files the run would write and the user may not: VEXA.CNF (every run writes it back), DOOR.SYS
// in the current directory, the sysop's message area; and the directory relative paths of GT.CNF
// are taken from.
TEST(SysopCheck, FindsWhatTheUserMayNotWriteAndWhereRelativePathsStart) {
#ifdef _WIN32
  GTEST_SKIP() << "file modes and another user have no Windows form here";
#else
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the check as another user";
#endif
  BbsDir bbs;
  bbs.Write("GT.CNF", "LO .\r\nSM MSGS\r\n");
  bbs.Write("VEXA.CNF", "Country = 'Here'\r\n");
  bbs.Write("GTUSER.BBS", "B Jane Caller x 2400 ANSI y 45 60 17:05\r\n");
  std::filesystem::create_directory(bbs.File("MSGS"));
  // Readable by all, written by root alone.
  for (const std::string& path : {bbs.path(), bbs.File("MSGS")}) chmod(path.c_str(), 0755);
  for (const char* name : {"GT.CNF", "VEXA.CNF", "GTUSER.BBS"}) chmod(bbs.File(name).c_str(), 0644);
  const std::string before = Snapshot(bbs.path());
  VexaRun request = bbs.Request({"--check", "verify", "door.sys"});
  request.asNobody = true;
  const VexaResult result = RunVexa(request);
  EXPECT_EQ(result.exitCode, 1) << result.out;
  for (const char* line : {"VEXA.CNF cannot be written: ",
                           "DOOR.SYS (in the current directory) "
                           "cannot be written: ",
                           "sysop's message area cannot be written: "}) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
  }
  EXPECT_NE(
      result.out.find("relative paths are taken from the current directory: " + bbs.path() + "\n"),
      std::string::npos)
      << result.out;
  EXPECT_EQ(Snapshot(bbs.path()), before);

  // Run as root, who may write all of it, the same check finds nothing to write about.
  request.asNobody = false;
  const VexaResult asRoot = RunVexa(request);
  EXPECT_EQ(asRoot.out.find("cannot be written"), std::string::npos) << asRoot.out;
}

// A run says what the check says of a word that is nothing: on standard error, the caller
// shown nothing of it.
TEST(SysopCheck, ARunTellsTheSysopOfAnUnknownWord) {
  BbsDir bbs;
  bbs.WriteGtCnf();
  VexaRun request = bbs.Request({"gtlgo", "LF", "noANSI"});
  request.inputPath = "/dev/null";
  const VexaResult result = RunVexa(request);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "\r\n");
  EXPECT_EQ(
      result.err,
      "vexa: word \"gtlgo\" is no option, command, Define or Stamp; did you mean \"gtlog\"?\n");
}

}  // namespace
}  // namespace vexa::testing
