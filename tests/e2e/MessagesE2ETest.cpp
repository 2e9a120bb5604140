// The "messages" command run by the built vexa on a copy of the demo BBS, on a fixed day: the
// report, the exit level, the tag lines appended to GT.LOG, the settings written back to
// VEXA.CNF, and a message written by "verify" found again by the scan.
#include <gtest/gtest.h>

#include <utime.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "BbsDir.h"
#include "bbsdata/AreaFixture.h"

namespace vexa::testing {
namespace {

const std::string kHeading = "Quendry's GT utility #135 - ";

// A copy of the demo BBS, run at 18:50 on Wednesday 23 December 2026 (the caller logged on at
// 17:05), in UTC.
struct DemoBbs : BbsDir {
  explicit DemoBbs(bool withCallLog = false) {
    CopyDemo();
    FixDay("2026-12-23 18:50:00");
    // The nodelist names no one here: no caller is taken for another system's sysop.
    Write("NODELIST.BBS", "2:250/1 5551234\r\n");
    // The log starts empty, so the tests see only the lines the scan appends.
    if (!withCallLog) std::filesystem::remove(File("GT.LOG"));
  }
  VexaResult Run(std::vector<std::string> args, std::string input = "") const {
    VexaRun request = Request(std::move(args), std::move(input));
    // A caller who types nothing but stays on line: an ended input would be a hang-up.
    request.keepInputOpen = request.input.empty();
    return RunVexa(request);
  }
  std::string Log() const { return Exists("GT.LOG") ? Read("GT.LOG") : ""; }
};

// Sets a file's modification time to a UTC moment given as "yyyy-mm-dd hh:mm:ss".
void DateFile(const std::string& path, const std::string& when) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  ASSERT_EQ(
      std::sscanf(when.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second),
      6)
      << when;
  using namespace std::chrono;
  const sys_seconds moment = sys_days(std::chrono::year(year) / month / day) + hours(hour) +
                             minutes(minute) + seconds(second);
  const time_t at = moment.time_since_epoch().count();
  // Not const: the Windows utime takes a pointer to a changeable one.
  struct utimbuf times {
    at, at
  };
  ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

TEST(MessagesE2ETest, UnreadMailAndTheExitLevel) {
  VEXA_SKIP_WITHOUT_FAKETIME();
  DemoBbs bbs;
  const std::string settings = bbs.Read("VEXA.CNF");
  const VexaResult result = bbs.Run({"noANSI", "nowork", "unread?", "msgexit", "messages"});
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_EQ(result.out, kHeading + "Scanning for unread personal mail\r\n" +
                            "Area: Local chat\r\n"
                            "  Msg 3 from Sam Sysop to Jane Caller topic Re: Hello\r\n"
                            "  Msg 6 from Sam Sysop to Jane Caller topic New door games\r\n"
                            "\r\n");
  EXPECT_EQ(bbs.Log(), "");
  // Nothing the scan changes was changed: no LastScan, no TimeStamp.
  EXPECT_EQ(bbs.Read("VEXA.CNF").find("LastScan"), std::string::npos);
}

TEST(MessagesE2ETest, AreaReportWithTotalsAndMembers) {
  VEXA_SKIP_WITHOUT_FAKETIME();
  DemoBbs bbs;
  const VexaResult result = bbs.Run(
      {"noANSI", "nowork", "sysop", "excsysop", "totals", "activity", "members", "messages"});
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string lastRead = std::string(35, ' ') + "LastRead\r\n";
  EXPECT_EQ(result.out,
            kHeading + "Message areas report\r\n" + "Area: Sysop's mail\r\n" + lastRead +
                "    2 messages in Sysop's mail\r\n"
                "      0 members, highest read 0\r\n"
                "Area: Local chat\r\n" +
                lastRead + "        Jane Caller" + std::string(19, ' ') + "    4\r\n" +
                "    6 messages in Local chat\r\n"
                "      2 members, highest read 4 average read 3, 1 member beyond this\r\n"
                "Area: Fido echo: sysops' chat\r\n" +
                lastRead + "        Jane Caller" + std::string(19, ' ') + "    1\r\n" +
                "    4 messages in Fido echo: sysops' chat\r\n"
                "      1 member, highest read 1 average read 1, 1 member beyond this\r\n"
                "Area: Private area, level A and below\r\n" +
                lastRead +
                "    1 messages in Private area, level A and below\r\n"
                "      0 members, highest read 0\r\n"
                "-----\r\n"
                "   13 messages in 4 areas to which you have access\r\n");
}

TEST(MessagesE2ETest, EnteredLogsTheNewMessagesAndSetsLastScan) {
  VEXA_SKIP_WITHOUT_FAKETIME();
  DemoBbs bbs;
  const VexaResult result = bbs.Run({"noANSI", "nowork", "entered", "msgexit", "messages"});
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 8) << result.err;
  const std::string line = "12-23 18:50   ; VEXA Msg 18:45 .\\AREAS\\LOCAL\\ Jane Caller";
  EXPECT_EQ(result.out, kHeading + "Scanning for new messages\r\n" + line + "\r\n\r\n");
  EXPECT_EQ(bbs.Log(), line + "\r\n");
  // (126 * 12 + 12) * 44640 + 23 * 1440 + 18 * 60 + 50
  EXPECT_NE(bbs.Read("VEXA.CNF").find("LastScan = 68065610\r\n"), std::string::npos)
      << bbs.Read("VEXA.CNF");

  // A second entered scan finds the session already scanned once GTUSER.BBS is older than that.
  DateFile(bbs.File("GTUSER.BBS"), "2026-12-23 17:05:00");
  const VexaResult again = bbs.Run({"noANSI", "nowork", "entered", "messages"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find("No session, scan cancelled\r\n"), std::string::npos) << again.out;
  EXPECT_EQ(bbs.Log(), line + "\r\n");
}

// A caller who logged on before midnight and scans after it: the logon was yesterday, so a
// message entered between the two is new to the scan.
TEST(MessagesE2ETest, EnteredAfterMidnightFindsTheMessagesOfTheCallBeforeIt) {
  VEXA_SKIP_WITHOUT_FAKETIME();
  DemoBbs bbs;
  bbs.FixDay("2026-12-24 00:10:00");
  bbs.Write("GTUSER.BBS", "B Jane Caller x 2400 ANSI y 45 60 23:50\r\n");
  DateFile(bbs.File("GTUSER.BBS"), "2026-12-23 23:50:00");
  bbsdata::testing::Msg late;
  late.number = 7;
  late.to = "All";
  late.from = "Jane Caller";
  late.topic = "Late night";
  late.date = "12/23/26";
  late.time = "23:55";
  bbs.Write("AREAS/LOCAL/MESSAGE.CTL",
            bbs.Read("AREAS/LOCAL/MESSAGE.CTL") + bbsdata::testing::MessageBytes(late));
  const VexaResult result = bbs.Run({"noANSI", "nowork", "entered", "msgexit", "messages"});
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 8) << result.out << result.err;
  const std::string line = "12-24  0:10   ; VEXA Msg 23:55 .\\AREAS\\LOCAL\\ All";
  EXPECT_EQ(result.out, kHeading + "Scanning for new messages\r\n" + line + "\r\n\r\n");
  EXPECT_EQ(bbs.Log(), line + "\r\n");
}

TEST(MessagesE2ETest, SinceWithMsgcountLogsTheMarkerAndTheCountAndClearsTheStamp) {
  VEXA_SKIP_WITHOUT_FAKETIME();
  DemoBbs bbs;
  // TimeStamp: 20 December 2026 at 00:00.
  bbs.Write("VEXA.CNF", bbs.Read("VEXA.CNF") + "TimeStamp = 68060160\r\n");
  const VexaResult result =
      bbs.Run({"noANSI", "nowork", "sysop", "weekly", "since", "msgcount", "messages"});
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Messages of 20 December on that the sysop may read: 1 in the sysop's mail, 3 local, 1 echo.
  const std::string log =
      "12-23 18:50   ; VEXA Since weekly\r\n12-23 18:50   ; VEXA MsgCount 5\r\n";
  EXPECT_EQ(bbs.Log(), log);
  EXPECT_EQ(result.out, kHeading + "Scanning for new messages\r\n" + log + "\r\n");
  const std::string settings = bbs.Read("VEXA.CNF");
  EXPECT_EQ(settings.find("TimeStamp"), std::string::npos) << settings;
  EXPECT_NE(settings.find("LastScan = 68065610\r\n"), std::string::npos) << settings;
}

TEST(MessagesE2ETest, TheCallLogReadsTheTagLinesBack) {
  VEXA_SKIP_WITHOUT_FAKETIME();
  DemoBbs bbs(true);
  // The demo's GT.LOG ends with Jane Caller's call of 10:30, still in progress.
  const VexaResult entered = bbs.Run({"noANSI", "nowork", "entered", "messages"});
  EXPECT_EQ(entered.exitCode, 0) << entered.err;
  const VexaResult first = bbs.Run({"noANSI", "nowork", "gtlog", "extra"});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  const std::string call = "23/12 10:30  9600 Jane Caller from Demotown\r\n";
  EXPECT_NE(first.out.find(call + "  Entered 1 message\r\n"), std::string::npos) << first.out;

  // A since scan: its marker becomes a line of the list, with the count that follows it.
  bbs.Write("VEXA.CNF", bbs.Read("VEXA.CNF") + "TimeStamp = 68060160\r\n");
  const VexaResult since = bbs.Run({"noANSI", "nowork", "weekly", "since", "msgcount", "messages"});
  EXPECT_EQ(since.exitCode, 0) << since.err;
  const VexaResult second = bbs.Run({"noANSI", "nowork", "gtlog", "extra"});
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_NE(second.out.find(call + "  Entered 1 message\r\n23/12 10:30 weekly\r\n"
                                   "  Entered 4 messages\r\n"),
            std::string::npos)
      << second.out;
}

TEST(MessagesE2ETest, AVerificationFailureIsFoundByTheSysopsUnreadScan) {
  VEXA_SKIP_WITHOUT_FAKETIME();
  DemoBbs bbs;
  bbs.Write("VEXA.CNF", "Pause = 'Enter'\r\nVerifyOdds = 1\r\nVerifyTries = 1\r\n");
  const std::string control = bbs.Read("MSGS/MESSAGE.CTL");
  const VexaResult verify = bbs.Run({"noANSI", "verify"}, "111111111\r\r");
  ASSERT_FALSE(verify.timedOut);
  EXPECT_EQ(verify.exitCode, 0) << verify.err;
  // The old records stay as they were; the new one follows them with the next number.
  const std::string after = bbs.Read("MSGS/MESSAGE.CTL");
  ASSERT_EQ(after.size(), control.size() + 128);
  EXPECT_EQ(after.substr(0, control.size()), control);
  ASSERT_TRUE(bbs.Exists("MSGS/GTMSGS/00003.MSG"));
  EXPECT_EQ(bbs.Read("MSGS/GTMSGS/00003.MSG").rfind("Hi Sam,\r\n \r\n", 0), 0u);

  const VexaResult scan = bbs.Run({"noANSI", "nowork", "sysop", "unread", "messages"});
  EXPECT_EQ(scan.exitCode, 0) << scan.err;
  EXPECT_NE(scan.out.find("Area: Sysop's mail\r\n"
                          "  Msg 2 from Jane Caller to Sysop topic Door game broken\r\n"
                          "  Msg 3 from Quendry's GT utility to Sam Sysop topic Verification "
                          "failure\r\n"),
            std::string::npos)
      << scan.out;
}

TEST(MessagesE2ETest, ABrokenAreaListDoesNotStopTheRun) {
  VEXA_SKIP_WITHOUT_FAKETIME();
  DemoBbs bbs;
  bbs.Write("GTMDIR.BBS",
            "\r\nZ\r\n   \r\nZ .\\NOWHERE\\ Gone \x1b[2J\r\nZ .\\AREAS\\LOCAL\\ Local\r\n");
  bbs.Write("AREAS/LOCAL/USER_MSG.CTL", std::string(37, '\xFF'));
  const VexaResult result = bbs.Run({"noANSI", "nowork", "totals", "activity", "messages", "time"});
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // The sysop reads where the scan looked, on standard error.
  const std::string tried = std::filesystem::path(bbs.path()).lexically_normal().string();
  EXPECT_EQ(result.err, "vexa: " + tried +
                            "/NOWHERE/MESSAGE.CTL doesn't exist (.\\NOWHERE\\MESSAGE.CTL)\n" +
                            "vexa: " + tried +
                            "/NOWHERE/USER_MSG.CTL doesn't exist (.\\NOWHERE\\USER_MSG.CTL)\n");
  EXPECT_NE(result.out.find(".\\NOWHERE\\MESSAGE.CTL doesn't exist.\r\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("    0 messages in Gone ?2J\r\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("    6 messages in Local\r\n      0 members, highest read 0\r\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("    6 messages in 2 areas to which you have access"),
            std::string::npos);
  EXPECT_NE(result.out.find(" it is now "), std::string::npos) << result.out;
}

}  // namespace
}  // namespace vexa::testing
