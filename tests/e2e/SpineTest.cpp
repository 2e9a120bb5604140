// The whole program on fixture BBS directories: start-up, settings read and written back, the
// first command words, the exit level, and what a bad or missing file does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "BbsDir.h"
#include "CallerText.h"
#include "DefaultSettings.h"

namespace vexa::testing {
namespace {

// A BBS directory with a GT.CNF, run with GTPATH pointing at it.
struct Bbs : BbsDir {
  // This GT.CNF has no LO line. A test that needs another GT.CNF writes over this one before its
  // run.
  Bbs() { WriteGtCnf("SM \\MSG\r\nCM 1\r\n"); }
};

// For runs that must choose their own environment or working directory, such as one with no GTPATH
// at all. Fields not set here keep VexaRun's defaults.
VexaRun Request(std::vector<std::string> args, std::vector<std::string> env,
                std::string workDir = "") {
  VexaRun request;
  request.args = std::move(args);
  request.env = std::move(env);
  request.workDir = std::move(workDir);
  return request;
}

TEST(SpineTest, TimeAndCreatedOnAFixedDay) {
  VEXA_SKIP_WITHOUT_FAKETIME();
  Bbs bbs;
  bbs.FixDay("1995-05-21 09:07:00");
  const VexaResult result = bbs.Run({"time", "created"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Compared byte for byte, colours included. The tail prints a star, steps back, covers it with a
  // space and steps back again, so the cursor ends where it was; other runs here end with the same
  // tail.
  EXPECT_EQ(result.out,
            "\x1b[1;32mIn \x1b[36mthe United Kingdom\x1b[32m it is now \x1b[36m09:07\x1b[32m on "
            "\x1b[36mSunday, 21st May 1995\r\n\r\n"
            "\x1b[0;36m(Report created at \x1b[1;31m09:07\x1b[0;36m on \x1b[1;31mSunday, 21st May "
            "1995\x1b[0;36m)\r\n"
            "\x1b[37m*\b \b");
  EXPECT_EQ(result.err, "");
}

TEST(SpineTest, FirstRunWritesEveryDefault) {
  Bbs bbs;
  const VexaResult result = bbs.Run({"LF"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // The whole file is compared, so a changed default, a new key or another order of lines must
  // also be made in kDefaultSettingsFile.
  EXPECT_EQ(bbs.Read("VEXA.CNF"), kDefaultSettingsFile);
}

TEST(SpineTest, SettingsSurviveARunAndOptionWordsAreStored) {
  Bbs bbs;
  // The lines end in a bare LF here and are looked for with CR LF below, so the write-back sets
  // the line endings itself. The value 'a=b' checks that an equals sign inside the quotes does not
  // split the line again.
  bbs.Write("VEXA.CNF",
            "BoardName = 'My board'\nCountry = 'a=b'\nDefine two = 'LF LF'\n"
            "Stamp weekly = 'Weekly'\nNonSysop = 'A'\nNonSysop = 'B'\n");
  const VexaResult result = bbs.Run({"two", "norandom", "USdate", "notimer"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // The two line breaks come from the defined word "two", which stands for LF LF. The option words
  // print nothing.
  EXPECT_EQ(result.out, "\r\n\r\n\x1b[0;37m*\b \b");
  const std::string settings = bbs.Read("VEXA.CNF");
  // The strings that span two lines also pin the order: NonSysop entries read as A, B are written
  // as B, A, and the Stamp entry directly follows the Define entry.
  for (const char* line :
       {"BoardName = 'My board'\r\n", "Country = 'a=b'\r\n", "USdate = True\r\n",
        "PauseTimer = False\r\n", "Pause = 'Enter'\r\n", "NonSysop = 'B'\r\nNonSysop = 'A'\r\n",
        "Define two = 'LF LF'\r\nStamp weekly = 'Weekly'\r\n"}) {
    EXPECT_NE(settings.find(line), std::string::npos) << line;
  }
}

TEST(SpineTest, StampStoresThePresentMoment) {
  VEXA_SKIP_WITHOUT_FAKETIME();
  Bbs bbs;
  bbs.FixDay("1995-05-21 09:07:00");
  EXPECT_EQ(bbs.Run({"stamp"}).exitCode, 0);
  // Minutes, with every month counted as 31 days (44640 = 31 * 1440): 1145 * 44640 + 30240 + 547 =
  // 51143587. Days count from 1, and stamps still rise across a month's end: the 31st at 23:59
  // adds 46079, and the 1st of the next month at 00:00 adds 44640 + 1440 = 46080.
  const int stamp = (95 * 12 + 5) * 44640 + 21 * 1440 + 9 * 60 + 7;
  EXPECT_NE(bbs.Read("VEXA.CNF").find("TimeStamp = " + std::to_string(stamp) + "\r\n"),
            std::string::npos);
}

// Having no words is not an error: the exit code stays 0 and the write-back still happens. Help
// goes to the caller, the hint to standard error.
TEST(SpineTest, NoWordsShowsHelpAndStillWritesSettings) {
  Bbs bbs;
  const VexaResult result = bbs.Run({});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.out.find(" Help\r\n"), std::string::npos);
  EXPECT_NE(result.out.find("WorkingColour"), std::string::npos);
  EXPECT_TRUE(bbs.Exists("VEXA.CNF"));
  EXPECT_EQ(result.err, "vexa: no words given: vexa --help lists them, man vexa explains them\n");
}

// A new sysop's first try, outside any BBS: the caller's line says what the BBS would, and
// standard error names the path tried and where to read on.
TEST(SpineTest, FirstContactOutsideABbsSaysWhereToLook) {
  TempDir empty;
  const VexaResult result = RunVexa(Request({}, {}, empty.path()));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "\x1b[1;37mGT.CNF doesn't exist.\r\n");
  // The current directory as the host writes its paths (with backslashes on Windows).
  const std::string gtCnf = std::filesystem::path(empty.File("GT.CNF")).make_preferred().string();
  EXPECT_EQ(result.err, "vexa: " + gtCnf +
                            " doesn't exist (GT.CNF)\n"
                            "vexa: GTPATH names the BBS directory; it is not set, so the current "
                            "directory was looked in\n"
                            "vexa: vexa --help and man vexa explain the rest\n");
  EXPECT_FALSE(empty.Exists("VEXA.CNF"));
}

TEST(SpineTest, MissingOrUselessGtCnfEndsAtOnceWritingNothing) {
  {
    TempDir empty;
    const VexaRun request = Request({"LF"}, {"GTPATH=" + empty.path()});
    const VexaResult result = RunVexa(request);
    EXPECT_EQ(result.exitCode, 0);
    // With GTPATH set, the caller's line carries the path that was tried; without it, the line has
    // the bare file name.
    EXPECT_EQ(result.out, "\x1b[1;37m" + empty.path() + "/GT.CNF doesn't exist.\r\n");
    EXPECT_FALSE(empty.Exists("VEXA.CNF"));
  }
  {
    const VexaRun request = Request({"LF"}, {"GTPATH=/no/such/directory"});
    const VexaResult result = RunVexa(request);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "\x1b[1;37m/no/such/directory/GT.CNF doesn't exist.\r\n");
  }
  {
    Bbs bbs;
    // Replaces the fixture's GT.CNF. This one exists but ends the run without a word to the
    // caller, unlike a missing one.
    bbs.Write("GT.CNF", "SM \\MSG\r\nlo C:\\GT\r\n");
    bbs.Write("VEXA.CNF", "garbage that must stay");
    const VexaResult result = bbs.Run({"LF"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    // An unchanged file shows that the run ended before its write-back, which would have added the
    // default settings.
    EXPECT_EQ(bbs.Read("VEXA.CNF"), "garbage that must stay");
  }
}

TEST(SpineTest, WithoutGtpathTheFilesAreInTheCurrentDirectory) {
  // The empty string stands for no GTPATH in the environment, the other for GTPATH set to nothing.
  // Both must lead to the current directory.
  for (const char* gtpath : {"", "GTPATH="}) {
    TempDir dir;
    dir.Write("GT.CNF", "LO\r\n");
    dir.Write("VEXA.CNF", "BoardName = 'Here'\r\n");
    std::vector<std::string> env;
    if (*gtpath != '\0') env.push_back(gtpath);
    const VexaResult result = RunVexa(Request({"LF"}, env, dir.path()));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "\r\n\x1b[0;37m*\b \b") << gtpath;
    EXPECT_EQ(dir.Read("VEXA.CNF").rfind("BoardName = 'Here'\r\n", 0), 0u) << gtpath;
    // As many lines as an empty VEXA.CNF gives, so the BoardName read from the file takes the
    // place of the default and does not add a line.
    EXPECT_EQ(Count(dir.Read("VEXA.CNF"), "\r\n"), 21) << gtpath;
  }
}

TEST(SpineTest, ExitLevelAnswersAnsiAndBaud) {
  struct Case {
    std::vector<std::string> words;
    const char* callerLine;
    int exitCode;
  };
  // The baud rate is answered in hundreds: 9600 gives 96, and the ANSI? after it adds nothing.
  // 38400 gives 384, of which the low eight bits remain: 384 - 256 = 128. A LOCAL caller gives 0.
  const Case cases[] = {
      {{"ANSI?"}, "B John Smith x 2400 ANSI y 45 60 9:30", 1},
      {{"ANSI?", "noANSI"}, "B John Smith x 2400 ANSI y 45 60 9:30", 0},
      {{"ANSI?"}, "B John Smith x 2400 NOANSI y 45 60 9:30", 0},
      {{"baud?", "ANSI?"}, "B John Smith x 9600 ANSI y 45 60 9:30", 96},
      {{"baud?"}, "B John Smith x 38400 ANSI y 45 60 9:30", 128},
      {{"baud?"}, "B John Smith x LOCAL ANSI y 45 60 9:30", 0},
      {{"unread?", "logonOK?", "msgexit"}, "B John Smith x 2400 ANSI y 45 60 9:30", 4},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so that settings written back by one run cannot reach the
    // next.
    Bbs bbs;
    bbs.Write("GTUSER.BBS", std::string(c.callerLine) + "\r\n");
    const VexaResult result = bbs.Run(c.words);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.words[0] << " " << c.callerLine;
  }
}

TEST(SpineTest, BadSettingsFilesAreReportedAndRepaired) {
  struct Case {
    const char* name;
    // A std::string because some contents hold NUL bytes, at which a plain C string would end.
    std::string content;
    bool reported;
    std::string kept;  // the bad line, as it stands, that the written file keeps for the sysop
  };
  const std::string longLine = "LastN = '" + std::string(100 * 1024, 'x') + "'";
  // The explicit lengths carry the text past its NULs. In "NUL bytes", 21 bytes are the 19 of the
  // BoardName line and two NULs, which form the bad line that is kept; the NUL inside the quotes
  // does not make the first line bad. An empty file is reported too, though it has no line to
  // keep.
  const Case cases[] = {
      {"empty", "", true, ""},
      {"binary", std::string("\x01\xff\xfe\x1b[2J\x80\x00\x7f garbage", 17), true,
       std::string("\x01\xff\xfe\x1b[2J\x80\x00\x7f garbage", 17)},
      {"NUL bytes", std::string("BoardName = 'a\0b'\r\n\0\0\0", 21), true, std::string(2, '\0')},
      {"100 KB line", longLine + "\r\n", true, longLine},
      {"CR only", "BoardName = 'CR board'\rLastN = 7\r", false, ""},
      {"LF only", "BoardName = 'LF board'\nLastN = 7\n", false, ""},
  };
  for (const Case& c : cases) {
    Bbs bbs;
    bbs.Write("VEXA.CNF", c.content);
    // The report waits for its pause key; the caller's input is at its end, so it goes on.
    const VexaResult result = bbs.Run({"LF"});
    EXPECT_FALSE(result.timedOut) << c.name;
    EXPECT_EQ(result.exitCode, 0) << c.name << ": " << result.err;
    const bool reported = result.out.find("] Please tell sysop") != std::string::npos;
    EXPECT_EQ(reported, c.reported) << c.name;
    EXPECT_EQ(result.out.find("\x1b[2J"), std::string::npos) << c.name;  // filtered
    const std::string settings = bbs.Read("VEXA.CNF");
    // A bad line is kept in addition to the 21 settings, so an unusable LastN line stands beside a
    // LastN line with a usable value, making 22.
    EXPECT_EQ(Count(settings, "\r\n"), c.kept.empty() ? 21 : 22) << c.name;
    if (!c.kept.empty()) {
      EXPECT_NE(settings.find(c.kept + "\r\n"), std::string::npos) << c.name;
    }
    if (!c.reported) {
      EXPECT_NE(settings.find("LastN = 7\r\n"), std::string::npos) << c.name;
      // The common end of 'CR board' and 'LF board', so one check serves both cases.
      EXPECT_NE(settings.find(" board'\r\n"), std::string::npos) << c.name;
    }
  }
}

TEST(SpineTest, UnwritableSettingsEndWithARunTimeErrorAndKeepTheOldFile) {
#ifdef _WIN32
  GTEST_SKIP() << "a directory's mode and another user have no Windows form here";
#endif
  Bbs bbs;
  const std::string old = "BoardName = 'Kept'\r\n";
  bbs.Write("VEXA.CNF", old);
  // The write-back makes its temporary file beside VEXA.CNF, so taking write permission from the
  // directory is enough to stop it.
  chmod(bbs.path().c_str(), 0555);  // the directory cannot take a new file
  VexaRun request = bbs.Request({"LF"});
  request.workDir = "/";
  // Root is not held back by the directory's mode, so under root the write would succeed without a
  // change of user.
  request.asNobody = true;
  const VexaResult result = RunVexa(request);
  // Restored before the checks, so that the directory can be cleaned up whatever they find.
  chmod(bbs.path().c_str(), 0700);
  EXPECT_NE(result.exitCode, 0);
  EXPECT_NE(result.err.find("VEXA.CNF"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Runtime error 5"), std::string::npos) << result.err;
  // The first letter is left out so that either case of it matches.
  EXPECT_NE(result.err.find("ermission denied"), std::string::npos) << result.err;
  EXPECT_EQ(bbs.Read("VEXA.CNF"), old);
}

TEST(SpineTest, TheDemoBbsRuns) {
  // Works on a copy, since each run writes VEXA.CNF back.
  BbsDir copy;
  copy.CopyDemo();
  // "hello" is no built-in word but the demo's own Define for "time created", hence the "Report
  // created" line below. The last check sees that the definition outlives the write-back.
  const VexaResult result = copy.Run({"hello", "help"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("Demoland"), std::string::npos);
  EXPECT_NE(result.out.find("(Report created at "), std::string::npos);
  EXPECT_NE(result.out.find(" Help\r\n"), std::string::npos);
  EXPECT_NE(copy.Read("VEXA.CNF").find("Define hello = 'time created'\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vexa::testing
