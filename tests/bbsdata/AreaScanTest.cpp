// The message-area scan: the decoding of area lines and records, and each option on small areas
// made from tables of records, checked against the exact lines shown and logged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AreaFixture.h"
#include "bbsdata/AreaScan.h"
#include "bbsdata/MessageArea.h"
#include "config/Stamps.h"
#include "text/Text.h"

namespace vexa::bbsdata {
namespace {

using testing::AreaBbs;
using testing::LastRead;
using testing::Msg;

// Checks the message-area scan from its parsers up to whole reports. The first tests decode area
// lines and fixed-offset records directly; the rest build a small BBS with AreaBbs, write its area
// list and control files, set options on the run and call ScanMessageAreas. They then compare the
// captured screen text and, where the option concerns them, GT.LOG, the exit flags and the
// LastScan and TimeStamp settings. Files and options have to be in place before the scan. The
// clock stands at 09:07 and the logon at 09:00, and the dated messages are placed around these two
// moments.
const std::string kHeadingStart = "Quendry's GT utility #135 - ";

TEST(AreaLine, DecodesAccessDirectoryAndName) {
  const struct {
    std::string line;
    bool isArea;
    char rule;
    char level;
    std::string directory;
    std::string name;
  } cases[] = {
      {"B C:\\GT\\LOCAL\\ Local chat", true, 0, 'B', "C:\\GT\\LOCAL\\", "Local chat"},
      {"=C C:\\GT\\ONLY Only C", true, '=', 'C', "C:\\GT\\ONLY\\", "Only C"},
      {"*D ^C:\\GT\\ECHO [Fido] echo", true, '*', 'D', "C:\\GT\\ECHO\\", "[Fido] echo"},
      {"A $D:\\X", true, 0, 'A', "D:\\X\\", ""},
      {"A ~/srv/bbs/x/ Native", true, 0, 'A', "/srv/bbs/x/", "Native"},
      {"= <C:\\Z Two  spaces", true, '=', 0, "C:\\Z\\", "Two  spaces"},
      {"", false, 0, 0, "", ""},
      {" B C:\\GT\\LOCAL\\ Indented", false, 0, 0, "", ""},
      {"B", false, 0, 0, "", ""},    // one word: no directory
      {"B ^", false, 0, 0, "", ""},  // the mark alone
  };
  for (const auto& c : cases) {
    AreaLine area;
    ASSERT_EQ(ParseAreaLine(c.line, area), c.isArea) << c.line;
    if (!c.isArea) continue;
    EXPECT_EQ(area.Rule, c.rule) << c.line;
    EXPECT_EQ(area.Level, static_cast<unsigned char>(c.level)) << c.line;
    EXPECT_EQ(area.Directory, c.directory) << c.line;
    EXPECT_EQ(area.Name, c.name) << c.line;
  }
}

// Letters nearer A carry more access: an area of level C opens to B and C but not to D, with or
// without the asterisk. With = the letter must match exactly, which shuts out even A from =B. The
// sysop gets in with level 0.
TEST(AreaLine, AccessRules) {
  const struct {
    std::string access;
    char level;
    bool sysop;
    bool open;
  } cases[] = {
      {"C", 'C', false, true},  {"C", 'B', false, true},   {"C", 'D', false, false},
      {"*C", 'C', false, true}, {"*C", 'A', false, true},  {"*C", 'D', false, false},
      {"=B", 'B', false, true}, {"=B", 'A', false, false}, {"=B", 'C', false, false},
      {"=B", 0, true, true},    {"C", 0, true, true},      {"\xC8", 'z', false, true},
  };
  for (const auto& c : cases) {
    AreaLine area;
    ASSERT_TRUE(ParseAreaLine(c.access + " C:\\A Name", area));
    // The last row needs an unsigned comparison. Its area level is the byte C8, 200 unsigned, so z
    // at 122 gets in; as a signed char the level would be -56 and the area closed.
    EXPECT_EQ(AreaOpenTo(area, c.level, c.sysop), c.open) << c.access << " " << c.level;
  }
}

TEST(AreaLine, EchoAreas) {
  EXPECT_TRUE(IsEchoArea("Fido echo mail", "echo"));
  // The echo mark is matched with its case, so Echo does not count as echo.
  EXPECT_FALSE(IsEchoArea("Fido Echo mail", "echo"));
  // An empty mark is found in any name, which makes even a local area an echo area.
  EXPECT_TRUE(IsEchoArea("Local", ""));
}

TEST(MessageRecord, DecodesFieldsAtTheirOffsets) {
  Msg m;
  m.number = -2;
  m.to = "Ann Smith";
  // Fills the whole 31-byte field, leaving no room for the NUL that ends a text.
  m.from = std::string(31, 'F');  // no NUL: empty
  m.topic = "Topic";
  m.date = "12/31/99";
  m.time = "23:59";
  // The two bytes differ, so reading them in the wrong order would give 3412 instead.
  m.net = 0x1234;
  m.node = -1;
  m.flags = 0xFF;
  m.status = 7;
  const MessageRecord r = DecodeMessageRecord(testing::MessageBytes(m).data());
  EXPECT_EQ(r.Status, 7);
  EXPECT_EQ(r.Number, -2);
  EXPECT_EQ(r.From, "");
  EXPECT_EQ(r.To, "Ann Smith");
  EXPECT_EQ(r.Topic, "Topic");
  EXPECT_EQ(r.Date, "12/31/99");
  EXPECT_EQ(r.DestinationNet, 0x1234);
  EXPECT_EQ(r.DestinationNode, -1);
  EXPECT_EQ(r.Time, "23:59");
  EXPECT_TRUE(r.NotPersonal);

  // 70000 does not fit in 16 bits and -300 needs its sign, so a user number taken from two bytes
  // or an unsigned LastRead would fail here. The bytes not set by the table are 5A, which would
  // show up if a field were read at a wrong offset.
  const LastReadRecord l = DecodeLastReadRecord(testing::LastReadFile({{-300, 70000, 0}}).data());
  EXPECT_EQ(l.Status, 0);
  EXPECT_EQ(l.LastRead, -300);
  EXPECT_EQ(l.UserNumber, 70000);
}

// The scan's record stamper reads every date and time as the stamp text yy.mm-dd.hh:mm made of
// them would be read, whatever the fields hold: short dates, spaces, signs, letters, NULs,
// fields with no NUL at all.
TEST(MessageRecord, TheStamperAgreesWithTheStampText) {
  {
    MessageStamper stamper;
    std::string record(kMessageRecordSize, '\0');
    record.replace(96, 8, "05/21/95");
    record.replace(107, 5, "09:05");
    EXPECT_EQ(stamper.StampOf(record.data()), dates::MakeMinuteStamp(95, 5, 21, 9, 5));
    // The same stamper reads the second record, so anything it kept from the first would show in
    // the result. Letters count as 0 in each part of the date and time.
    record.replace(96, 8, "xx/yy/zz");
    record.replace(107, 5, "ab:cd");
    EXPECT_EQ(stamper.StampOf(record.data()), dates::MakeMinuteStamp(0, 0, 0, 0, 0));
  }
  std::vector<std::pair<std::string, std::string>> fields = {
      {"05/21/95", "09:05"},
      {"12/31/79", "23:59"},
      {"01/01/80", "00:00"},
      {"5/21/95", "9:05"},
      {"", ""},
      {"05/21/95", " 9:0"},
      {"-1/+2/-3", "+1:-2"},
      {"xx/yy/zz", "ab:cd"},
      {"05/21/00", "24:00"},
      {std::string(9, '7'), std::string(6, '8')},
  };
  // The NUL is added as a character, because inside the literal it would end the text and never be
  // drawn.
  const std::string alphabet = std::string("0123456789 /:-+x") + '\0';
  // A fixed seed gives the same 20000 records on each run, so a failure can be repeated. The
  // unsigned arithmetic wraps at 32 bits by definition.
  uint32_t seed = 12345;
  auto next = [&seed]() { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; i < 20000; ++i) {
    std::string date(9, '\0'), time(6, '\0');
    // Takes the upper bits, since the lowest bits of such a generator repeat after a few steps.
    for (char& c : date) c = alphabet[(next() >> 16) % alphabet.size()];
    for (char& c : time) c = alphabet[(next() >> 16) % alphabet.size()];
    fields.emplace_back(date, time);
  }
  MessageStamper stamper;
  for (const auto& [date, time] : fields) {
    std::string record(kMessageRecordSize, '\0');
    // The date has to go in before the time. A date of under nine characters shortens the record,
    // and putting it in second would pull the time away from offset 107.
    record.replace(96, 9, date.substr(0, 9));
    record.replace(107, 6, time.substr(0, 6));
    const std::string dateText = FixedToText(record.substr(96, 9));
    const std::string timeText = FixedToText(record.substr(107, 6));
    // Copy counts from 1, so characters 7 and 8 of the date are the year. For 05/21/95 and 09:05
    // the text is 95.05/21.09:05.
    const int32_t expected =
        dates::StampOfText(text::Copy(dateText, 7, 2) + "." + text::Copy(dateText, 1, 5) + "." +
                           text::Copy(timeText, 1, 5));
    ASSERT_EQ(stamper.StampOf(record.data()), expected) << date << "|" << time;
  }
}

TEST(ScanMessageAreas, MissingAreaListIsReported) {
  AreaBbs b;
  ScanMessageAreas(b.run);
  // Without an area list the scan stops before its heading, so this line is the whole output.
  EXPECT_EQ(b.Output(), b.bbs.File("GTMDIR.BBS") + " doesn't exist.\r\n");
}

TEST(ScanMessageAreas, UnreadListsOnlyPersonalMailAddressedToTheCaller) {
  AreaBbs b;
  // Only 5 and 12 qualify. The others each fail on one point: a destination net (6) or node (7),
  // the flag 1 (8), a nonzero status (9), a name in another case (10), and mail to Sysop while the
  // sysop option is off (11).
  b.Area("LOCAL", {
                      {5, "Ann Smith", "Bob Brown", "Hi there"},
                      {6, "Ann Smith", "Bob", "Netmail", "05/20/95", "12:00", 2, 0},
                      {7, "Ann Smith", "Bob", "Node", "05/20/95", "12:00", 0, 9},
                      {8, "Ann Smith", "Bob", "Read", "05/20/95", "12:00", 0, 0, 1},
                      {9, "Ann Smith", "Bob", "Deleted", "05/20/95", "12:00", 0, 0, 0, 1},
                      {10, "ann smith", "Bob", "Case"},
                      {11, "Sysop", "Bob", "For the sysop"},
                      {12, "Ann Smith", "Cy\x1b[2J", "Esc\x07"},
                  });
  // Its one message is for somebody else, so the area's name must not appear. The Area line is
  // written only when there is a message to list under it.
  b.Area("EMPTY", {{1, "Bob Brown"}});
  b.Areas("B " + b.Dir("LOCAL") + " Local [chat]\r\nB " + b.Dir("EMPTY") + " Nothing\r\n");
  b.run.options.unread = true;
  ScanMessageAreas(b.run);
  EXPECT_EQ(b.Output(), kHeadingStart + "Scanning for unread personal mail\r\n" +
                            "Area: Local chat\r\n"
                            "  Msg 5 from Bob Brown to Ann Smith topic Hi there\r\n"
                            "  Msg 12 from Cy?[2J to Ann Smith topic Esc?\r\n"
                            "\r\n");
  EXPECT_TRUE(b.run.exitFlags.UnreadMailFound);
  // Listing unread mail is a matter for the screen alone and leaves no trace in the log.
  EXPECT_FALSE(b.bbs.Exists("GT.LOG"));
}

TEST(ScanMessageAreas, SysopMailCountsOnlyForTheSysop) {
  for (const bool sysopOption : {false, true}) {
    AreaBbs b;
    b.Area("LOCAL", {{3, "Sysop", "Bob Brown", "Help"}});
    // The caller's level is B, which does not match =Z, so without the option the area stays
    // closed. With it the area opens and mail addressed to Sysop counts as the caller's own.
    b.Areas("=Z " + b.Dir("LOCAL") + " Sysop only\r\n");
    b.run.options.unread = true;
    b.run.options.sysop = sysopOption;
    ScanMessageAreas(b.run);
    const std::string expected =
        sysopOption ? "Area: Sysop only\r\n  Msg 3 from Bob Brown to Sysop topic Help\r\n"
                    : "Sorry, no unread personal mail for you\r\n";
    EXPECT_EQ(b.Output(),
              kHeadingStart + "Scanning for unread personal mail\r\n" + expected + "\r\n");
    EXPECT_EQ(b.run.exitFlags.UnreadMailFound, sysopOption);
    // The sysop option makes the caller the sysop, with the lowest level.
    if (sysopOption) {
      // The caller was Ann Smith before the scan; Sam Sysop is the name on the third line of the
      // fixture's SYSOP.BBS.
      EXPECT_EQ(b.run.caller.CallerName, "Sam Sysop");
    }
  }
}

TEST(ScanMessageAreas, TotalsCountMessagesPerAreaAndInAll) {
  AreaBbs b;
  b.Area("ONE", {{1}, {2}, {3, "x", "y", "z", "", "", 0, 0, 0, 9}});  // the deleted one not counted
  b.Area("HEADER", {});                                               // only the area's own record
  b.Area("HIGH", {{1}});
  // Only the first two lines count. HIGH needs level A while the caller has B, and neither a blank
  // nor an indented line is an area line.
  b.Areas("B " + b.Dir("ONE") +
          " First area\r\n"
          "B " +
          b.Dir("HEADER") +
          " Empty area\r\n"
          "A " +
          b.Dir("HIGH") +
          " Closed to B\r\n"
          "\r\n"
          " B " +
          b.Dir("HIGH") + " Indented\r\n");
  b.run.options.totals = true;
  ScanMessageAreas(b.run);
  EXPECT_EQ(b.Output(), kHeadingStart + "Message areas report\r\n" +
                            "    2 messages in First area\r\n"
                            "    0 messages in Empty area\r\n"
                            "-----\r\n"
                            "    2 messages in 2 areas to which you have access\r\n");
}

TEST(ScanMessageAreas, ActivityShowsHowFarMembersHaveRead) {
  AreaBbs b;
  // Sum 10+20+30+0 = 60 over three members with a user number: average 20; 20 and 30 beyond.
  b.Area("A", {{1}}, {{10, 1}, {20, 2}, {30, 3}, {0, 0}, {99, 4, 1}});
  // A member exactly at the average is counted as beyond it, so one member alone yields "1 member
  // beyond this", in the singular.
  b.Area("B", {{1}}, {{5, 1}});
  // With no members there is nothing to divide by, and the line ends after the highest number.
  b.Area("C", {{1}}, {});
  // Three members at 30000: a 16-bit sum would wrap.
  b.Area("D", {{1}}, {{30000, 1}, {30000, 2}, {30000, 3}});
  b.Areas("B " + b.Dir("A") + " Alpha\r\nB " + b.Dir("B") + " Beta\r\nB " + b.Dir("C") +
          " Gamma\r\nB " + b.Dir("D") + " Delta\r\n");
  b.run.options.totals = true;
  b.run.options.activity = true;
  ScanMessageAreas(b.run);
  EXPECT_EQ(b.Output(),
            kHeadingStart + "Message areas report\r\n" +
                "    1 messages in Alpha\r\n"
                "      3 members, highest read 30 average read 20, 2 members beyond this\r\n"
                "    1 messages in Beta\r\n"
                "      1 member, highest read 5 average read 5, 1 member beyond this\r\n"
                "    1 messages in Gamma\r\n"
                "      0 members, highest read 0\r\n"
                "    1 messages in Delta\r\n"
                "      3 members, highest read 30000 average read 30000, 3 members beyond this\r\n"
                "-----\r\n"
                "    4 messages in 4 areas to which you have access\r\n");
}

TEST(ScanMessageAreas, ColumnsTable) {
  AreaBbs b;
  b.Area("A", {{1}, {2}, {3}}, {{3, 1}, {1, 2}});
  b.Area("B", {}, {});
  b.Areas("B " + b.Dir("A") + " Alpha\r\nB " + b.Dir("B") + " Beta\r\n");
  b.run.options.acticols = true;
  b.run.options.noIBM = true;
  terminal::UseAsciiLines(b.run.screen);
  ScanMessageAreas(b.run);
  // Matches the rows below: the name is padded to 59 columns, and 59+1+6+1+6+1+5 makes 79, one
  // short of the wrap at column 80. An area without members shows 0 as its average here, where the
  // activity line would leave it out.
  const std::string rule = std::string(59, '-') + "+------+------+-----";
  EXPECT_EQ(b.Output(), kHeadingStart + "Message areas report" + "       | Usrs | Msgs | Avrg\r\n" +
                            rule + "\r\n" + "Alpha" + std::string(54, ' ') +
                            "|    2 |    3 |    2\r\n" + "Beta" + std::string(55, ' ') +
                            "|    0 |    0 |    0\r\n" + "\r\n");
}

TEST(ScanMessageAreas, MembersListAndTheSysopLeftOut) {
  for (const bool excsysop : {false, true}) {
    AreaBbs b;
    b.Area("A", {{1}}, {{7, 1}, {12, 3}, {4, 55}});  // user 55 is not in the user file
    b.Areas("B " + b.Dir("A") + " Alpha\r\n");
    b.run.options.members = true;
    b.run.options.totals = true;
    b.run.options.activity = true;
    b.run.options.excsysop = excsysop;
    ScanMessageAreas(b.run);
    // LastRead ends in column 43 (35 + 8), and so do the numbers below it: 8 spaces, the name
    // padded to 30 and the number in 5.
    std::string expected = kHeadingStart + "Message areas report\r\n" + "Area: Alpha\r\n" +
                           std::string(35, ' ') + "LastRead\r\n" + "        Ann Smith" +
                           std::string(21, ' ') + "    7\r\n";
    if (!excsysop) expected += "        Sam Sysop" + std::string(21, ' ') + "   12\r\n";
    expected += "    1 messages in Alpha\r\n";
    // User 55 has no name to list but still counts as a member. With the sysop the average is (7 +
    // 12 + 4) / 3 = 7, rounded down, and 7 and 12 reach it; without him it is (7 + 4) / 2 = 5, and
    // only 7 does.
    expected += excsysop
                    ? "      2 members, highest read 7 average read 5, 1 member beyond this\r\n"
                    : "      3 members, highest read 12 average read 7, 2 members beyond this\r\n";
    expected += "-----\r\n    1 messages in 1 areas to which you have access\r\n";
    EXPECT_EQ(b.Output(), expected) << excsysop;
  }
}

TEST(ScanMessageAreas, EchoAreasAreLeftOutForTheSysopOfAnotherSystem) {
  const struct {
    std::string caller;
    bool nonSysopListed;
    bool entered;
    bool echoShown;
  } cases[] = {
      {"Ann Smith", false, false, true},     // not in the nodelist
      {"Nodey Sysop", false, false, false},  // another system's sysop
      {"Nodey Sysop", true, false, true},    // listed as no sysop
      {"Nodey Sysop", false, true, true},    // entered scans include echo areas
  };
  for (const auto& c : cases) {
    AreaBbs b;
    b.Area("LOCAL", {{1}});
    // Message 2 is dated 09:03, inside the call, so the row with the entered option has a new
    // message in the echo area too.
    b.Area("ECHO", {{1}, {2, "x", "y", "z", "05/21/95", "09:03"}});
    b.Areas("B " + b.Dir("LOCAL") + " Local\r\nB " + b.Dir("ECHO") + " Fido echo\r\n");
    b.run.caller.CallerName = c.caller;
    // An entry in this list outweighs the nodelist, which still names the caller as a sysop.
    if (c.nonSysopListed) b.run.settings.NonSysopList.push_front(c.caller);
    b.run.options.totals = true;
    b.run.options.entered = c.entered;
    ScanMessageAreas(b.run);
    EXPECT_EQ(b.Output().find("messages in Fido echo") != std::string::npos, c.echoShown)
        << c.caller << " " << c.entered << "\n"
        << b.Output();
  }
}

TEST(ScanMessageAreas, EnteredListsAndLogsTheMessagesOfThisCall) {
  AreaBbs b;
  // The scan takes messages from the logon at 09:00 up to the present 09:07, both included. So 5
  // and 6 are in, while 4 and 7 miss by one minute. The letters in message 8 read as zeros, which
  // puts it long before the logon.
  b.Area("LOCAL", {
                      {4, "Bob Brown", "Ann", "Old", "05/21/95", "08:59"},
                      {5, "Bob Brown", "Ann", "At logon", "05/21/95", " 9:00"},
                      {6, "All", "Ann", "Now", "05/21/95", "09:07"},
                      {7, "Bob Brown", "Ann", "Future", "05/21/95", "09:08"},
                      {8, "Bob Brown", "Ann", "Bad date", "xx/yy/zz", "ab:cd"},
                  });
  b.Areas("B " + b.DosDir("LOCAL") + " Local\r\n");
  b.run.options.entered = true;
  b.run.options.msgexit = true;
  ScanMessageAreas(b.run);
  // The front of the line is the run's own clock, padded with spaces. The time after Msg is the
  // message's, copied as its record holds it, so one keeps its space and the other its zero.
  const std::string line1 = " 5-21  9:07   ; VEXA Msg  9:00 " + b.DosDir("LOCAL") + " Bob Brown";
  const std::string line2 = " 5-21  9:07   ; VEXA Msg 09:07 " + b.DosDir("LOCAL") + " All";
  EXPECT_EQ(b.Log(), line1 + "\r\n" + line2 + "\r\n");
  EXPECT_NE(b.Output().find(line1 + "\r\n" + line2 + "\r\n"), std::string::npos) << b.Output();
  // A backward search that starts at position 0 can match only there, so this asks whether the
  // output begins with the heading.
  EXPECT_EQ(b.Output().rfind(kHeadingStart + "Scanning for new messages\r\n", 0), 0u);
  EXPECT_TRUE(b.run.exitFlags.NewMessagesFound);
  // LastScan is now 09:07, later than the caller file's stamp of 09:00. That is the state in which
  // a further scan during the same call is cancelled.
  EXPECT_EQ(b.run.settings.LastScan, b.run.today.NowStamp);
  EXPECT_EQ(b.run.settings.TimeStamp, 0);
}

TEST(ScanMessageAreas, EnteredWithMsgcountCountsWithoutListingOrLogging) {
  AreaBbs b;
  b.Area("LOCAL", {{5, "Bob Brown", "Ann", "New", "05/21/95", "09:01"}});
  b.Areas("B " + b.Dir("LOCAL") + " Local\r\n");
  b.run.options.entered = true;
  b.run.options.msgcount = true;
  ScanMessageAreas(b.run);
  EXPECT_EQ(b.Output(), kHeadingStart + "Scanning for new messages\r\n\r\n");
  EXPECT_FALSE(b.bbs.Exists("GT.LOG"));
  EXPECT_FALSE(b.run.exitFlags.NewMessagesFound);
  // Although nothing was listed, the scan counts as done and moves LastScan on.
  EXPECT_EQ(b.run.settings.LastScan, b.run.today.NowStamp);
}

TEST(ScanMessageAreas, EnteredIsCancelledOnlyWhenTheLastScanIsLater) {
  // Offset 2: no logon moment at all.
  for (const int offset : {0, 1, 2}) {
    AreaBbs b;
    b.Area("LOCAL", {{5, "Bob Brown", "Ann", "New", "05/21/95", "09:01"}});
    b.Areas("B " + b.Dir("LOCAL") + " Local\r\n");
    b.run.options.entered = true;
    // At offset 0 LastScan equals the caller file's stamp, which still lets the scan run; at 1 it
    // is later and cancels it. Offset 2 uses the equal value again, so that the cleared logon
    // moment alone is the cause.
    const int32_t lastScan = b.run.caller.CallerFileStamp + (offset == 2 ? 0 : offset);
    b.run.settings.LastScan = lastScan;
    if (offset == 2) b.run.caller.LogonStamp = 0;
    ScanMessageAreas(b.run);
    if (offset == 0) {
      EXPECT_TRUE(b.bbs.Exists("GT.LOG"));
      EXPECT_EQ(b.run.settings.LastScan, b.run.today.NowStamp);
    } else {
      EXPECT_EQ(b.Output(),
                kHeadingStart + "Scanning for new messages\r\nNo session, scan cancelled\r\n\r\n");
      EXPECT_FALSE(b.bbs.Exists("GT.LOG"));
      // A cancelled scan must leave LastScan as it was.
      EXPECT_EQ(b.run.settings.LastScan, lastScan);
    }
  }
}

// One row of the since test. Log lines are expected only when an entry is selected and timeStamp
// is not 0; msgcount then replaces the line for each message with a single count.
struct SinceCase {
  bool msgcount;
  bool stampSelected;
  int32_t timeStamp;
};

TEST(ScanMessageAreas, SinceLogsTheMarkerAndTheMessagesSinceTheTimeStamp) {
  const SinceCase cases[] = {
      {false, true, dates::MakeMinuteStamp(95, 5, 20, 0, 0)},
      {true, true, dates::MakeMinuteStamp(95, 5, 20, 0, 0)},
      {false, false, dates::MakeMinuteStamp(95, 5, 20, 0, 0)},  // no Stamp entry named
      {false, true, 0},                                         // no TimeStamp
  };
  for (const SinceCase& c : cases) {
    AreaBbs b;
    // The time stamp in use is midnight at the start of 20 May. Message 4 is a minute too early
    // and message 5 falls exactly on it and is included, which makes the count 2.
    b.Area("LOCAL", {
                        {4, "Bob Brown", "Ann", "Before", "05/19/95", "23:59"},
                        {5, "Cy", "Ann", "After", "05/20/95", "00:00"},
                        {6, "Di", "Ann", "Today", "05/21/95", "09:00"},
                    });
    b.Areas("B " + b.DosDir("LOCAL") + " Local\r\n");
    b.run.settings.StampList.push_front({"weekly", "Since last week"});
    if (c.stampSelected) config::SelectStamp(b.run.settings, "weekly");
    // Set after SelectStamp, so that the scan is sure to see the row's own value.
    b.run.settings.TimeStamp = c.timeStamp;
    b.run.options.since = true;
    b.run.options.msgcount = c.msgcount;
    ScanMessageAreas(b.run);
    const bool inForce = c.stampSelected && c.timeStamp != 0;
    const std::string since = " 5-21  9:07   ; VEXA Since weekly";
    std::string log;
    if (inForce) {
      log = since + "\r\n";
      if (c.msgcount) {
        log += " 5-21  9:07   ; VEXA MsgCount 2\r\n";
      } else {
        log += " 5-21  9:07   ; VEXA Msg 00:00 " + b.DosDir("LOCAL") + " Cy\r\n";
        log += " 5-21  9:07   ; VEXA Msg 09:00 " + b.DosDir("LOCAL") + " Di\r\n";
      }
    }
    // A log that was never created compares as empty text.
    EXPECT_EQ(b.bbs.Exists("GT.LOG") ? b.Log() : "", log);
    if (inForce) {
      EXPECT_EQ(b.Output(), kHeadingStart + "Scanning for new messages\r\n" + log + "\r\n");
      // A scan that was carried out uses up the TimeStamp and sets it to 0. One that was not in
      // force, checked below, leaves both settings alone.
      EXPECT_EQ(b.run.settings.TimeStamp, 0);
      EXPECT_EQ(b.run.settings.LastScan, b.run.today.NowStamp);
    } else {
      EXPECT_EQ(b.run.settings.TimeStamp, c.timeStamp);
      EXPECT_EQ(b.run.settings.LastScan, 0);
    }
  }
}

TEST(ScanMessageAreas, AnOldControlFileIsReadOnlyWhenTheReportNeedsIt) {
  for (const bool totals : {false, true}) {
    AreaBbs b;
    // Its message is dated in the call, but the file's own time is older than the logon.
    b.Area("OLD", {{1}, {2, "Bob Brown", "Ann", "Odd", "05/21/95", "09:01"}});
    // Comes after Area, because writing the file would renew its time. The other tests leave the
    // real present time on their files, which is later than the logon in 1995.
    testing::SetFileTime(b.bbs.File("OLD/MESSAGE.CTL"), 1994, 1, 1, 12);
    b.Areas("B " + b.Dir("OLD") + " Old area\r\n");
    b.run.options.entered = true;
    b.run.options.totals = totals;
    ScanMessageAreas(b.run);
    // Holds in both passes: even when totals make the scan read the records, the file's time from
    // 1994 keeps its message from being taken as new.
    EXPECT_FALSE(b.bbs.Exists("GT.LOG"));
    if (totals) {
      EXPECT_NE(b.Output().find("    2 messages in Old area\r\n"), std::string::npos) << b.Output();
    }
  }
}

TEST(ScanMessageAreas, MissingAreaFilesAreReportedAndTheScanGoesOn) {
  for (const bool entered : {false, true}) {
    AreaBbs b;
    b.Area("GOOD", {{1}, {2}}, {{1, 1}});
    // The last argument leaves out USER_MSG.CTL altogether, unlike an empty list, which would
    // write a file with no records.
    b.Area("NOMEMBERS", {{1}}, {}, false);
    b.Areas("B " + b.DosDir("GONE") + " Gone\r\nB " + b.DosDir("NOMEMBERS") + " No members\r\nB " +
            b.DosDir("GOOD") + " Good\r\n");
    b.run.options.totals = true;
    b.run.options.activity = true;
    b.run.options.entered = entered;
    ScanMessageAreas(b.run);
    const std::string& out = b.Output();
    EXPECT_NE(out.find(b.DosDir("GONE") + "MESSAGE.CTL doesn't exist.\r\n"), std::string::npos);
    EXPECT_NE(out.find(b.DosDir("NOMEMBERS") + "USER_MSG.CTL doesn't exist.\r\n"),
              std::string::npos);
    EXPECT_NE(out.find("    2 messages in Good\r\n"), std::string::npos) << out;
    // The area without a MESSAGE.CTL adds no messages but still counts as an area: 0 + 1 + 2
    // messages in 3 areas.
    EXPECT_NE(out.find("    3 messages in 3 areas"), std::string::npos) << out;
  }
}

TEST(ScanMessageAreas, BadRecordsAndNamesDoNoHarm) {
  AreaBbs b;
  std::filesystem::create_directories(b.bbs.File("BAD"));
  // A garbage record, an all-NUL record (in use), a record of 0xFF, and a fragment.
  std::string control = testing::ControlFile({{3, "Bob Brown"}});
  control += std::string(kMessageRecordSize, '\0');
  control += std::string(kMessageRecordSize, '\xFF');
  control += "partial record";
  b.bbs.Write("BAD/MESSAGE.CTL", control);
  // A record of 0xFF status in the middle does not end its block; the fragment is no member.
  b.bbs.Write("BAD/USER_MSG.CTL",
              testing::LastReadFile({{4, 1}, {9, 2, 255}, {6, 2}}) + std::string(9, '\0'));
  // Control bytes in the name become question marks and square brackets are dropped, except that
  // %[ gives a plain bracket. The lines after it hold one word, a space or nothing, so none of
  // them is an area.
  b.Areas("B " + b.Dir("BAD") + " Bad\x1b[31m\x07 %[area]\r\nB\r\n \r\n\r\n");
  b.run.options.totals = true;
  b.run.options.activity = true;
  b.run.options.unread = true;
  ScanMessageAreas(b.run);
  // Message 3 and the NUL record have status 0 and are counted; the FF record and the fragment are
  // not. The members stand at 4 and 6, so the average is 5 and one of them reaches it.
  EXPECT_EQ(b.Output(),
            kHeadingStart + "Scanning for unread personal mail\r\n" +
                "    2 messages in Bad?31m? [area\r\n"
                "      2 members, highest read 6 average read 5, 1 member beyond this\r\n"
                "-----\r\n"
                "    2 messages in 1 areas to which you have access"
                // The footer's line is left open; the wrap at column 80 breaks it.
                "\r\n    Sorry, no unread personal mail for you\r\n\r\n");
}

TEST(ScanMessageAreas, AWrittenMessageIsFoundByTheScan) {
  AreaBbs b;
  // Gives the writer the GTMSGS directory it needs and a message 1, after which the new message
  // gets number 2 and the file name 00002.MSG.
  b.Area("SYSOP", {{1, "Bob Brown"}});
  b.Areas("=A " + b.Dir("SYSOP") + " Sysop mail\r\n");
  // The state returned here is handed to each further line and last to SignOffMessage, and the
  // scan runs only after that.
  MessageState message = PostMessage(b.Dir("SYSOP"), "Sam Sysop", 0, 0, "Verification failure");
  PostMessageLine(message, "Ann Smith failed verification.");
  SignOffMessage(b.run, message);
  b.run.options.unread = true;
  // Needed twice over: the area is closed to the caller's level B, and the message is addressed to
  // Sam Sysop, whom this option makes the caller.
  b.run.options.sysop = true;
  ScanMessageAreas(b.run);
  EXPECT_EQ(b.Output(), kHeadingStart + "Scanning for unread personal mail\r\n" +
                            "Area: Sysop mail\r\n"
                            "  Msg 2 from Quendry's GT utility to Sam Sysop topic Verification "
                            "failure\r\n"
                            "\r\n");
  EXPECT_TRUE(b.bbs.Exists("SYSOP/GTMSGS/00002.MSG"));
}

// What a terminal shows: each backspace takes back the character before it.
std::string Rendered(const std::string& bytes) {
  std::string shown;
  for (char c : bytes) {
    if (c == '\b') {
      // A backspace at the very start has nothing to remove, and pop_back on an empty string is
      // undefined.
      if (!shown.empty()) shown.pop_back();
    } else {
      shown += c;
    }
  }
  return shown;
}

TEST(ScanMessageAreas, TheWorkingIndicatorIsGoneBeforeAnythingIsListed) {
  std::string reference;
  // The pass without the indicator has to come first, because it fills the reference for the other
  // one.
  for (const bool indicator : {false, true}) {
    AreaBbs b;
    b.Area("A", {{1, "Ann Smith"}, {2, "Bob"}}, {{2, 1}});
    b.Area("B", {{1, "Bob"}}, {{1, 2}});
    b.Areas("B " + b.Dir("A") + " Alpha\r\nB " + b.Dir("B") + " Beta\r\nB " + b.Dir("C") +
            " Gone\r\n");
    b.run.options.unread = true;
    b.run.options.members = true;
    b.run.options.nowork = !indicator;
    ScanMessageAreas(b.run);
    std::string output = b.Output();
    // Each pass has a directory of its own, so its path is replaced by a fixed word before the two
    // outputs are compared. The loop ends when no copy of the path is left.
    for (size_t at; (at = output.find(b.bbs.path())) != std::string::npos;) {
      output.replace(at, b.bbs.path().size(), "BBS");
    }
    if (!indicator) {
      reference = output;
      continue;
    }
    EXPECT_NE(output, reference);  // the indicator was drawn
    EXPECT_EQ(Rendered(output), reference);
  }
}

TEST(ScanMessageAreas, ColoursOfAnUnreadLine) {
  AreaBbs b;
  // The fixture turns colours off, which is why the other tests see plain text.
  b.run.screen.output.AnsiOn = true;
  b.Area("LOCAL", {{5, "Ann Smith", "Bob", "Hi"}});
  b.Areas("B " + b.Dir("LOCAL") + " L\r\n");
  b.run.options.unread = true;
  ScanMessageAreas(b.run);
  // Labels are in normal intensity and values in bright, and the label colour is set again after
  // each value within the line. A search is enough, as the heading's colours are not the concern
  // here.
  EXPECT_NE(b.Output().find("\x1b[0;32mArea: \x1b[1;31mL\r\n\x1b[0;33m  Msg \x1b[1;33m5\x1b[0;33m"
                            " from \x1b[1;33mBob\x1b[0;33m to \x1b[1;33mAnn Smith\x1b[0;33m topic "
                            "\x1b[1;33mHi\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace vexa::bbsdata
