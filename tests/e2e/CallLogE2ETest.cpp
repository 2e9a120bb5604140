// The built vexa on a copy of the demo BBS: "gtlog" with its option words on a fixed day, the
// "logonOK?" exit level, and a log that is not a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BbsDir.h"

namespace vexa::testing {
namespace {

// A copy of the demo BBS, run at 11:00 on Wednesday 23 December 2026, in UTC.
struct DemoBbs : BbsDir {
  DemoBbs() {
    CopyDemo();
    FixDay("2026-12-23 11:00:00");
    LimitRunsTo(10000);
  }
};

const std::string kHeading = "Quendry's GT utility #135 - ";

TEST(CallLogE2ETest, TheDemoLogWithEveryDetail) {
  VEXA_SKIP_WITHOUT_FAKETIME();
  DemoBbs bbs;
  const VexaResult result =
      bbs.Run({"noANSI", "nowork", "lastn", "extra", "names", "duration", "logtots", "gtlog"});
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            kHeading +
                "Last 10 visitors\r\n"
                "20/12 11:40  9600 Postman Pat\r\n"
                "20/12 19:15 local Sam Sysop - sysop for 25 min\r\n"
                "  Opened 1 door, Uploaded 3 files\r\n"
                "  Uploaded: NEWS.TXT RULES.TXT MENU.ANS\r\n"
                "21/12 09:30 14400 Jane Caller from Demotown for 15 min Carrier Loss\r\n"
                "  Entered 2 messages, Downloaded 3 files\r\n"
                "  Downloaded: GAMES.ZIP TOOLS.ZIP FONTS.ZIP\r\n"
                "21/12 16:05  1200 Jane Caller from Demotown for 1 hr 5 min\r\n"
                "  Uploaded PHOTO.GIF\r\n"
                "21/12 23:50  2400 Postman Pat\r\n"
                "22/12 07:10 19200 Jane Caller from Demotown\r\n"
                "22/12 07:10 Messages since the weekly stamp\r\n"
                "  Entered 1 message\r\n"
                "22/12 20:45 local Sam Sysop - sysop for 5 min\r\n"
                "  Entered 1 message, Opened 1 door\r\n"
                "23/12 06:55  2400 Jane Caller from Demotown for 1 min\r\n"
                "  Downloaded DEMO.ZIP\r\n"
                "23/12 10:30  9600 Jane Caller from Demotown\r\n"
                "\r\n" +
                kHeading + "Summary of current log\r\n" +
                "Number of days in log:            4     Total 300 baud calls:             1\r\n"
                "Total BBS calls:                 10     Total 1200 baud calls:            1\r\n"
                "Total calls by sysop:             2     Total 2400 baud calls:            2\r\n"
                "Total local calls:                2     Total 9600 baud calls:            2\r\n"
                "Total inbound netmail calls:      2     Total 19200 baud calls:           1\r\n"
                "Total messages entered:           5     Total files uploaded:             4\r\n"
                "Total doors opened:               3     Total files downloaded:           5\r\n"
                "\r\n");
}

TEST(CallLogE2ETest, TodayAndTheLast24HoursOnAFixedDay) {
  VEXA_SKIP_WITHOUT_FAKETIME();
  DemoBbs bbs;
  VexaResult result = bbs.Run({"noANSI", "nowork", "today", "nolocal", "gtlog"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, kHeading +
                            "Recent visitors\r\n"
                            "06:55  2400 Jane Caller from Demotown\r\n"
                            "10:30  9600 Jane Caller from Demotown\r\n\r\n");
  result = bbs.Run({"noANSI", "nowork", "24hr", "reverse", "USdate", "gtlog"});
  EXPECT_EQ(result.out, kHeading +
                            "Recent visitors (in reverse order)\r\n"
                            "12-23 10:30  9600 Jane Caller from Demotown\r\n"
                            "12-23 06:55  2400 Jane Caller from Demotown\r\n"
                            "12-22 20:45 local Sam Sysop - sysop\r\n\r\n");
}

TEST(CallLogE2ETest, LogonOkExitLevelFollowsTheLastCall) {
  DemoBbs bbs;
  // The demo log's last call has not reached its password prompt.
  EXPECT_EQ(bbs.Run({"nowork", "logonOK?", "gtlog"}).exitCode, 4);
  EXPECT_EQ(bbs.Run({"nowork", "logonOK?", "time"}).exitCode, 4);  // no pass, no password line
  std::string log = bbs.Read("GT.LOG") + "12-23 10:30 PASSWORD:\r\n";
  bbs.Write("GT.LOG", log);
  EXPECT_EQ(bbs.Run({"nowork", "logonOK?", "gtlog"}).exitCode, 0);
}

TEST(CallLogE2ETest, AFifoOrDirectoryForTheLogIsRefusedWithoutHanging) {
#ifdef _WIN32
  const bool fifos[] = {false};  // Windows has no fifo: the directory alone
#else
  const bool fifos[] = {true, false};
#endif
  for (const bool fifo : fifos) {
    DemoBbs bbs;
    std::filesystem::remove(bbs.File("GT.LOG"));
#ifndef _WIN32
    if (fifo) {
      ASSERT_EQ(mkfifo(bbs.File("GT.LOG").c_str(), 0644), 0);
    }
#endif
    if (!fifo) {
      ASSERT_TRUE(std::filesystem::create_directory(bbs.File("GT.LOG")));
    }
    const VexaResult result = bbs.Run({"noANSI", "nowork", "gtlog"});
    ASSERT_FALSE(result.timedOut) << fifo;
    EXPECT_EQ(result.exitCode, 5) << fifo << result.err;
    EXPECT_NE(result.err.find("GT.LOG"), std::string::npos) << result.err;
  }
}

TEST(CallLogE2ETest, AFailingRunNamesTheFirstFileTheReportNeeds) {
  // The user list, the sysop's file and the nodelist are read while the log is opened and its
  // threads start (a directory in a file's place cannot be read): the run still ends with the
  // failure of the file a plain reading one after the other meets first, and never hangs.
  const struct {
    std::vector<std::string> broken;  // made directories; "-" a file removed
    std::string named;
    int exitCode;
  } cases[] = {
      {{"-USER.CTL", "GT.LOG"}, "USER.CTL", 2},
      {{"-USER.CTL", "NODELIST.BBS"}, "USER.CTL", 2},
      {{"-USER.CTL", "NODELIST.BBS", "GT.LOG"}, "USER.CTL", 2},
      {{"SYSOP.BBS", "NODELIST.BBS", "GT.LOG"}, "SYSOP.BBS", 5},
      {{"NODELIST.BBS", "GT.LOG"}, "NODELIST.BBS", 5},
      {{"GT.LOG"}, "GT.LOG", 5},
  };
  // The demo's log, and one large enough to be read by several threads.
  for (const bool large : {false, true}) {
    for (const auto& c : cases) {
      DemoBbs bbs;
      SCOPED_TRACE(::testing::PrintToString(c.broken) + (large ? " large log" : ""));
      if (large) {
        std::string log = bbs.Read("GT.LOG");
        const std::string calls = log.substr(log.find("\r\n") + 2);
        while (log.size() < (3u << 20)) log += calls;
        bbs.Write("GT.LOG", log);
      }
      for (const std::string& file : c.broken) {
        const bool removed = file[0] == '-';
        std::filesystem::remove(bbs.File(removed ? file.substr(1) : file));
        if (!removed) {
          ASSERT_TRUE(std::filesystem::create_directory(bbs.File(file)));
        }
      }
      const VexaResult result = bbs.Run({"noANSI", "nowork", "sysoploc", "gtlog"});
      ASSERT_FALSE(result.timedOut);
      EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
      EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    }
  }
}

TEST(CallLogE2ETest, AMissingLogIsSaidAndTheRunGoesOn) {
  DemoBbs bbs;
  std::filesystem::remove(bbs.File("GT.LOG"));
  const VexaResult result = bbs.Run({"noANSI", "nowork", "gtlog", "LF", "gtlog"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // The path as GT.CNF's "LO ." builds it.
  EXPECT_EQ(result.out, ".\\GT.LOG doesn't exist.\r\n\r\n.\\GT.LOG doesn't exist.\r\n");
}

}  // namespace
}  // namespace vexa::testing
