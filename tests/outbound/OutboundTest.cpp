// The MAILOUT reports: "outbound" lines per waiting file and "mailout" ranges per echo, on a
// MAILOUT directory made in each test on a mapped drive.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "netmail/ReportFixture.h"
#include "outbound/MailoutSummary.h"
#include "outbound/OutboundReport.h"

namespace vexa::outbound {
namespace {

using testing::NodeLine;
using testing::ReportRun;
using testing::TempDir;

// A report run whose drive E: is a directory of its own holding a MAILOUT directory (written
// in lower case on the host, as DOS would not care), with MailDrive = 'E'.
struct MailoutRun {
  TempDir drive;
  ReportRun report{{"VEXA_DRIVE_E=" + drive.path()}};
  Run& run = *report.run;

  MailoutRun() {
    std::filesystem::create_directory(drive.File("mailout"));
    run.settings.MailDrive = "E";
    report.Nodelist({NodeLine("123/456", "The Lair .XA", "Jane Caller"),
                     NodeLine("124/045", "Millstream", "Ada Miller")});
  }
  void File(const std::string& name, const std::string& bytes = "") const {
    drive.Write("mailout/" + name, bytes);
  }
  void Files(const std::vector<std::string>& names) const {
    for (const std::string& name : names) File(name);
  }
};

TEST(OutboundTest, MailoutDirectoryIsOnTheMailDrive) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "\\MAILOUT\\"}, {"E", "E:\\MAILOUT\\"}, {"Elephant", "E:\\MAILOUT\\"}};
  for (const auto& [drive, directory] : cases) {
    ReportRun r;
    r.run->settings.MailDrive = drive;
    EXPECT_EQ(MailoutDirectory(*r.run), directory);
  }
}

TEST(OutboundTest, OneLinePerWaitingFileInDirectoryOrder) {
  MailoutRun m;
  m.File("B0000456.123", std::string(1234, 'x'));
  m.File("g0000045.124", std::string(7, 'x'));  // shown as DOS shows it: upper case
  m.File("R0000045.124", "NODELIST.ZIP !pw\r\nsecond\r\n");
  m.File("R0000999.124", "A\x1b[2J\r\n");
  m.File("DX000456.123");
  // Passed over: other pairs of kind and second character, names DOS cannot hold, directories.
  m.Files({"B1000456.123", "DA000456.123", "X0000456.123", "E0012ABC.E01", "README.TXT",
           "B0000456.1234", "B00000456.123"});
  std::filesystem::create_directory(m.drive.File("mailout/B0000045.124"));
  OutboundReport(m.run);
  EXPECT_EQ(m.report.Marked(),
            "{11}Quendry's GT utility{3} #135{12} -{14} Outbound mailbag report\r\n"
            "{12}   1234{9} byte {11}B-bag{9} for {6}123/456{13} The Lair{9} sysop {12}Jane Caller"
            "\r\n"
            "{14}               .DX{9} for {6}123/456{13} The Lair{9} sysop {12}Jane Caller\r\n"
            "      7{9} byte {10}G-bag{9} for {6}124/045{13} Millstream{9} sysop {12}Ada "
            "Miller\r\n"
            "{3}  .FR {14}NODELIST.ZIP{9} for {6}124/045{13} Millstream{9} sysop {12}Ada Miller\r\n"
            "{3}  .FR {14}A?[2J       {9} for {6}124/999\r\n"
            "\r\n");
}

// Enough waiting files that the directory and the requests are read on several threads: the
// listing is still in name order, each request with its own first line.
TEST(OutboundTest, ALargeMailoutListsEveryFileInOrder) {
  MailoutRun m;
  std::map<std::string, std::string> expected;  // name order
  for (int i = 0; i < 5000; ++i) {
    char name[16];
    snprintf(name, sizeof name, "R0%03d%03d.123", i % 1000, 100 + i / 1000);
    m.File(name, "REQ" + std::to_string(i) + "\r\n");
    std::string line = "  .FR REQ" + std::to_string(i);
    line.resize(18, ' ');
    expected[name] = line + " for 123/" + std::string(name + 5, 3) + "\r\n";
  }
  m.run.nodelist.NodelistLoaded = true;  // an empty nodelist: no systems named
  OutboundReport(m.run);
  std::string lines = "Quendry's GT utility #135 - Outbound mailbag report\r\n";
  for (const auto& entry : expected) lines += entry.second;
  EXPECT_EQ(m.report.Plain(), lines + "\r\n");
}

TEST(OutboundTest, NothingWaiting) {
  MailoutRun empty;
  OutboundReport(empty.run);
  EXPECT_EQ(empty.report.Plain(),
            "Quendry's GT utility #135 - Outbound mailbag report\r\nNo outbound bags\r\n");
  EXPECT_NE(empty.report.Marked().find("{2}No outbound bags"), std::string::npos);

  // No MAILOUT at all on the drive: the same.
  ReportRun none({"VEXA_DRIVE_E=/nonexistent-drive"});
  none.run->settings.MailDrive = "E";
  OutboundReport(*none.run);
  EXPECT_NE(none.Plain().find("No outbound bags\r\n"), std::string::npos);
}

TEST(OutboundTest, PersonalListsOnlyTheCallersOwnSystem) {
  MailoutRun m;
  m.report.bbs.Write("GTUSER.BBS", "B Ada Miller x 2400 ANSI y 45 60 9:30\r\n");
  m.run.bbs.CallerFilePath = m.report.bbs.File("GTUSER.BBS");
  m.run.options.personal = true;
  m.Files({"B0000456.123", "B0000045.124", "B0000999.124", "DX000045.124"});
  OutboundReport(m.run);
  EXPECT_EQ(m.report.Plain(),
            "Quendry's GT utility #135 - Personal outbound mailbag report\r\n"
            "      0 byte B-bag for 124/045 Millstream sysop Ada Miller\r\n"
            "               .DX for 124/045 Millstream sysop Ada Miller\r\n"
            "\r\n");

  // Nothing for the caller: nothing at all, not even a heading.
  MailoutRun other;
  other.report.bbs.Write("GTUSER.BBS", "B Nobody Known x 2400 ANSI y 45 60 9:30\r\n");
  other.run.bbs.CallerFilePath = other.report.bbs.File("GTUSER.BBS");
  other.run.options.personal = true;
  other.Files({"B0000456.123", "B0000999.124"});
  OutboundReport(other.run);
  EXPECT_EQ(other.report.host.output, "");
}

TEST(OutboundTest, WithoutANodelistAddressesStandAlone) {
  MailoutRun m;
  std::filesystem::remove(m.report.bbs.File("NODELIST.BBS"));
  m.Files({"B0000456.123", "G0000045.124"});
  OutboundReport(m.run);
  const std::string plain = m.report.Plain();
  EXPECT_NE(plain.find("NODELIST.BBS doesn't exist.\r\n      0 byte B-bag for 123/456\r\n"
                       "      0 byte G-bag for 124/045\r\n\r\n"),
            std::string::npos)
      << plain;
}

// The summary's lines for a set of waiting file names.
TEST(OutboundTest, MailoutSummaryRangesByEcho) {
  struct Case {
    std::vector<std::string> names;
    std::string lines;  // after the heading
  };
  const Case cases[] = {
      {{}, "0 echos, 0 bags\r\n\r\n"},
      {{"E0012ABC.E01", "Q0040ABC.E01"}, "1 echos, 2 bags\r\nEcho E01/ABC   12-  40\r\n\r\n"},
      // Only B files: the echo has no bags; C files are grouped but not counted.
      {{"B0003XYZ.E02", "C0005XYZ.E02", "C0006XYZ.E02"},
       "1 echos, 1 bags\r\nEcho E02/XYZ  no bags \r\n\r\n"},
      // Newest echo first; a B file inside the range changes nothing; other files only count.
      {{"B0001AAA.E01", "E0005BBB.E02", "E0009AAA.E01", "Q0003AAA.E01", "B0000456.123",
        "README.TXT"},
       "2 echos, 6 bags\r\nEcho E02/BBB    5-   5\r\nEcho E01/AAA    3-   9\r\n\r\n"},
      // Characters 2 to 5 that are no number give no bag number; bag 0 is a bag.
      {{"EABCDABC.E01", "E12XYABC.E01", "E-001ABC.E01", "E1.E01", "E0000DEF.E03"},
       // A short name takes its key from what it has.
       "3 echos, 5 bags\r\nEcho E01/1  no bags \r\nEcho E03/DEF    0-   0\r\n"
       "Echo E01/ABC  no bags \r\n\r\n"},
  };
  for (const Case& c : cases) {
    MailoutRun m;
    m.Files(c.names);
    MailoutSummary(m.run);
    const std::string heading = "Quendry's GT utility #135 - Mailout summary\r\n";
    EXPECT_EQ(m.report.Plain(), heading + c.lines) << (c.names.empty() ? "" : c.names[0]);
  }
}

TEST(OutboundTest, MailoutSummaryColours) {
  MailoutRun m;
  m.Files({"E0012ABC.E01", "Q0040ABC.E01", "B0001XYZ.E02"});
  MailoutSummary(m.run);
  EXPECT_EQ(m.report.host.output,
            "\x1b[1;36mQuendry's GT utility\x1b[0;36m #135\x1b[1;31m -\x1b[33m Mailout summary\r\n"
            "\x1b[31m2 echos, 3 bags\r\n"
            "Echo E01/ABC\x1b[0;32m   12-  40\r\n"
            "\x1b[1;31mEcho E02/XYZ\x1b[0;35m  no bags \r\n"
            "\r\n");
}

TEST(OutboundTest, MailoutIndicatorTurnsOncePerHundredCountedFiles) {
  MailoutRun m;
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) names.push_back("B" + std::to_string(1000 + i) + "ABC.E01");
  for (int i = 0; i < 50; ++i) names.push_back("C" + std::to_string(1000 + i) + "ABC.E01");
  for (int i = 0; i < 10; ++i) names.push_back("DX00" + std::to_string(100 + i) + ".123");
  m.Files(names);
  m.run.options.nowork = false;
  MailoutSummary(m.run);
  const std::string plain = m.report.Plain();
  // Before the first, the 101st and the 201st counted file; the C files, which leave the count
  // at 200, do not turn it again each.
  EXPECT_NE(plain.find("summary\r\n|\b \b/\b \b-\b \b1 echos, 210 bags"), std::string::npos)
      << testing::ReportRun::PlainOf(plain);
}

}  // namespace
}  // namespace vexa::outbound
