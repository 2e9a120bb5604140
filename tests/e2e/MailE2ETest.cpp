// The mail reports in the whole program: "netlog" with its summary on a BBS directory of its
// own, and "outbound" and "mailout" on MAILOUT of drive E: (VEXA_DRIVE_E and MailDrive = 'E').
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "BbsDir.h"
#include "NodelistLine.h"

namespace vexa::testing {
namespace {

const std::string kNodelist =
    NodelistLine("123/456", "44-1632-960000", "Some_Town", "The Lair .XA", "Jane Caller") + "\r\n";

TEST(MailE2ETest, NetlogWithSummary) {
  BbsDir bbs;
  bbs.WriteGtCnf();
  bbs.Write("NODELIST.BBS", kNodelist);
  bbs.Write("GTNET.LOG",
            "05/21 01:00 ANSWER 9600\r\n05/21 01:00 HOST ID: 123/456 The Lair 045\r\n"
            "05/21 01:01 BIRX: B0000456.123 2048\r\n05/21 01:02 DISCONNECT 00:01:00\r\n");
  const VexaResult result = bbs.Run({"noANSI", "noIBM", "nowork", "netlog", "nettots"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find(" 0 21/05 01:00 96 123/456 045 .I B-2048(123/456) 01:00\r\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("123/456 | 045 |       |           |    1 | 9600 |    2 |      |"
                            "      |     \r\n"),
            std::string::npos)
      << result.out;
}

// A BBS whose waiting mail is on drive E:, a directory of its own.
struct MailBbs : BbsDir {
  TempDir drive;
  MailBbs() {
    WriteGtCnf();
    Write("VEXA.CNF", "MailDrive = 'E'\r\n");
    Write("NODELIST.BBS", kNodelist);
    std::filesystem::create_directory(drive.File("MAILOUT"));
    AddEnv("VEXA_DRIVE_E=" + drive.path());
  }
};

TEST(MailE2ETest, OutboundAndMailout) {
  MailBbs bbs;
  bbs.drive.Write("MAILOUT/B0000456.123", std::string(2048, 'x'));
  bbs.drive.Write("MAILOUT/R0000456.123", "FILES\r\n");
  bbs.drive.Write("MAILOUT/E0003ABC.E01", "");
  bbs.drive.Write("MAILOUT/Q0009ABC.E01", "");
  const VexaResult result = bbs.Run({"noANSI", "nowork", "outbound", "mailout"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "Quendry's GT utility #135 - Outbound mailbag report\r\n"
            "   2048 byte B-bag for 123/456 The Lair sysop Jane Caller\r\n"
            "  .FR FILES        for 123/456 The Lair sysop Jane Caller\r\n"
            "\r\n"
            "Quendry's GT utility #135 - Mailout summary\r\n"
            "1 echos, 4 bags\r\n"
            "Echo E01/ABC    3-   9\r\n"
            "\r\n");
}

TEST(MailE2ETest, AnUnreadableRequestIsARunTimeError) {
#ifdef _WIN32
  // On Windows: another program holds the request open and shares it with no one (the mailer
  // still writing it, say).
  MailBbs bbs;
  bbs.drive.Write("MAILOUT/R0000456.123", "FILES\r\n");
  const HANDLE held = CreateFileA(bbs.drive.File("MAILOUT/R0000456.123").c_str(), GENERIC_READ, 0,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const VexaResult result = bbs.Run({"noANSI", "nowork", "outbound"});
  CloseHandle(held);
#else
  // On POSIX: the request's mode lets no one read it, and the run is not root's.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as nobody";
  MailBbs bbs;
  bbs.drive.Write("MAILOUT/R0000456.123", "FILES\r\n");
  chmod(bbs.drive.File("MAILOUT/R0000456.123").c_str(), 0);
  for (const std::string& dir : {bbs.path(), bbs.drive.path(), bbs.drive.File("MAILOUT")}) {
    chmod(dir.c_str(), 0755);
  }
  for (const char* name : {"VEXA.CNF", "GT.CNF", "NODELIST.BBS"}) {
    chmod(bbs.File(name).c_str(), 0644);
  }
  VexaRun request = bbs.Request({"noANSI", "nowork", "outbound"});
  request.asNobody = true;
  const VexaResult result = RunVexa(request);
#endif
  EXPECT_EQ(result.exitCode, 5) << result.out << result.err;
  EXPECT_NE(result.err.find("Runtime error 5: E:\\MAILOUT\\R0000456.123"), std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace vexa::testing
