// The "netlog" report: what each GTNET.LOG line writes, the summary table, the day selections,
// and what bad or missing files do.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "ReportFixture.h"
#include "netmail/NetmailNumbers.h"
#include "netmail/NetmailReport.h"
#include "platform/IoError.h"

namespace vexa::netmail {
namespace {

using testing::NodeLine;
using testing::ReportRun;

// The order of these entries is part of the tests: the summary prints its rows in nodelist order,
// so 123/789 has to come out after 124/045, which sorting by number would reverse. 124/046 is
// named as a caller in none of the logs below and stands for a listed system that has nothing to
// show.
const std::vector<std::string> kNodelist = {
    NodeLine("123/456", "The Lair .XA", "Jane Caller"),
    NodeLine("124/045", "Millstream", "Ada Miller"),
    NodeLine("124/046", "Hilltop", "Sam Hill"),
    NodeLine("123/789", "Harbour Lights", "Tom Porter"),
};

// The marked output between the heading line and the empty line that ends the sessions.
std::string SessionLines(const ReportRun& r) {
  // Cuts by line ends alone, so it needs output that opens with the heading line and closes with
  // an empty line.
  const std::string marked = r.Marked();
  const size_t first = marked.find("\r\n") + 2;
  // The output ends in CR LF CR LF. Searching back from the third byte from the end passes over
  // the last pair, which is the empty line, and finds the pair that ends the last session line;
  // the "+ 2" below keeps that pair in the result.
  const size_t last = marked.rfind("\r\n", marked.size() - 3);
  return marked.substr(first, last + 2 - first);
}

// Runs a whole log through the report for each case and compares the session lines with their
// colours written as {n}. The marks carry meaning: after the leading digit, {2} is an answered
// call and {4} a call made, and an address is {14} when the nodelist has it and {12} when it does
// not.
TEST(NetmailReportTest, EachEventWritesItsPartOfTheSessionLine) {
  struct Case {
    std::vector<std::string> log;
    std::string lines;
  };
  // How the expected fields come from the log: 05/21 turns into 21/05; the speed is shown in
  // hundreds, three wide, so 2400 gives " 24" and 14400 gives "144"; a leading "00:" is dropped
  // from the duration, so 00:02:41 gives 02:41 while 0:45 stays. A bundle's address is its
  // extension and the last three characters of its name, so Q0040ABC.E01 gives E01/ABC; the R, G
  // and N files here show their size alone.
  const Case cases[] = {
      // Inbound, known system, files both ways: the letter of the first transfer, bundle notes.
      {{"05/21 01:00 START GTMAIL 2.10", "05/21 01:10 ANSWER 2400",
        "05/21 01:10 HOST ID: 123/456 The Lair 045", "05/21 01:11 BIRX: B0000456.123 300",
        "05/21 01:11 BITX: Q0040ABC.E01 1536", "05/21 01:12 RECV: NODEDIFF.A21 99",
        "05/21 01:12 END", "05/21 01:13 DISCONNECT 00:02:41"},
       "{15} 1{2} 21/05 01:10{9} 24{14} 123/456{13} 045{6} \xF9{9}I{2} B-300(123/456){4} "
       "Q-1536(E01/ABC){2} N-99{15} 02:41\r\n"},
      // Outbound crash call to a system the nodelist lacks.
      {{"05/21 02:00 CONNECT 14400 to 999/001 CRASH!",
        "05/21 02:00 ACCEPT ID: 999/001 Some Where 047", "05/21 02:01 ZMRX: E0012ABC.E01 4100",
        "05/21 02:01 END", "05/21 02:02 DISCONNECT 0:45"},
       "{15} 0{4} 21/05 02:00{11}144{12} 999/001{13} 047{6} C{9}Z{2} E-4100(E01/ABC)"
       "{14} NOT IN NODELIST{15} 0:45\r\n"},
      // Identified, nothing moved: no work; the first remark stays, ignored words do nothing,
      // HOST without ID: is a remark.
      {{"05/21 03:00 ANSWER 9600 CRASH!", "05/21 03:00 HOST busy, try later",
        "05/21 03:00 HOST ID: 124/045 Mill Stream 046", "05/21 03:01 Password mismatch",
        "05/21 03:01 ECHO 4 areas", "05/21 03:01 FORWARD 2", "05/21 03:01 REPROCESSING",
        "05/21 03:01 RECV", "05/21 03:01 XMIT", "05/21 03:02 DISCONNECT 00:00:45"},
       "{15} 0{2} 21/05 03:00{11} 96{14} 124/045{13} 046{6} C{9}\xF9{12} no work. HOST busy, try "
       "later{15} 00:45\r\n"},
      // The mailer's own transfer words give M; a sent Z-modem file gives Z.
      {{"05/21 04:00 CONNECT 2400", "05/21 04:00 HOST ID: 123/456 The Lair 045",
        "05/21 04:01 XMIT: R0000456.123 12", "05/21 04:02 DISCONNECT 00:01:00",
        "05/21 04:10 CONNECT 2400", "05/21 04:10 HOST ID: 123/456 The Lair 045",
        "05/21 04:11 ZMTX: G0000456.123 7", "05/21 04:12 DISCONNECT 00:01:00"},
       "{15} 0{4} 21/05 04:00{9} 24{14} 123/456{13} 045{6} \xF9{9}M{4} R-12{15} 01:00\r\n"
       " 0{4} 21/05 04:10{9} 24{14} 123/456{13} 045{6} \xF9{9}Z{4} G-7{15} 01:00\r\n"},
      // A speed that is no number, a remark without an address, a line drop without a session.
      {{"05/21 05:00 ANSWER fast", "05/21 05:01 Carrier lost", "05/21 05:01 DISCONNECT 12",
        "05/21 05:02 DISCONNECT"},
       // The remark stays until the next session begins.
       "{15} 0{2} 21/05 05:00{9}  0{12} Carrier lost{15} 12\r\n{12} Carrier lost{15} \r\n"},
  };
  // A new ReportRun for each case keeps the figures and the remembered remark of one log out of
  // the next.
  for (const Case& c : cases) {
    ReportRun r;
    r.Nodelist(kNodelist);
    r.Log(c.log);
    NetmailReport(*r.run);
    const std::string heading = "{11}Quendry's GT utility{3} #135{12} -{14} GTNET.LOG report\r\n";
    // The heading is checked on its own because SessionLines cuts the first line off before
    // comparing.
    EXPECT_EQ(r.Marked().substr(0, heading.size()), heading) << c.log[0];
    EXPECT_EQ(SessionLines(r), c.lines) << c.log[0];
  }
}

// The tests that use Marked() see colours as numbers; this one pins the actual bytes sent for a
// session line.
TEST(NetmailReportTest, SessionLineBytesWithTheirColourSequences) {
  ReportRun r;
  r.Nodelist(kNodelist);
  r.Log({"05/21 01:10 ANSWER 2400", "05/21 01:10 HOST ID: 123/456 The Lair 045",
         "05/21 01:13 DISCONNECT 00:02:41"});
  NetmailReport(*r.run);
  const std::string& out = r.host.output;
  // A colour sequence depends on the colour before it. The heading ends in bright yellow, so white
  // needs just 37; going to dark green needs "0;" to drop the brightness, and going back to bright
  // blue needs "1;" to restore it. Changing the order of the colours in the line therefore changes
  // these bytes.
  const std::string line =
      "\x1b[37m 0\x1b[0;32m 21/05 01:10\x1b[1;34m 24\x1b[33m 123/456\x1b[35m 045\x1b[0;33m \xF9"
      "\x1b[1;34m\xF9\x1b[31m no work.\x1b[37m 02:41\r\n";
  EXPECT_NE(out.find(line), std::string::npos) << out;
  // One line end closes the session line and the second makes the empty line that SessionLines
  // relies on.
  EXPECT_EQ(out.substr(out.size() - 4), "\r\n\r\n");
}

// Checks the summary in three ways: the first header line as raw bytes, the second header line,
// the rule and the first row with colour marks, and the remaining rows as plain text.
TEST(NetmailReportTest, SummaryHeaderLinesAndRowsInNodelistOrder) {
  ReportRun r;
  r.Nodelist(kNodelist);
  // The first system's row follows from these lines: two answered calls at 2400 and 9600 average
  // 6000, and 300 + 1235 = 1535 bytes are shown as 1 kilobyte. Its remote name "HARBOUR 3.1x" is
  // cut to the nine characters its column holds. Bytes are counted by the direction of the file,
  // not of the call: 123/789 was called by us, yet its 300 bytes stand under Inbound.
  r.Log({"05/21 01:00 ANSWER 2400", "05/21 01:00 HOST ID: 123/456 The Lair 045",
         "05/21 01:00 REMOTE SN 2212 HARBOUR 3.1x", "05/21 01:01 BIRX: B0000456.123 300",
         "05/21 01:01 END", "05/21 01:02 DISCONNECT 00:01:00",
         // The entry stays current after END: this file still counts for it.
         "05/21 01:02 BIRX: B0000456.123 1235", "05/21 02:00 ANSWER 9600",
         "05/21 02:00 HOST ID: 123/456 The Lair 045", "05/21 02:02 DISCONNECT 00:01:00",
         "05/21 03:00 CONNECT 14400", "05/21 03:00 HOST ID: 124/045 Mill Stream 047",
         "05/21 03:01 BITX: B0000045.124 1536", "05/21 03:02 DISCONNECT 00:01:00",
         "05/21 04:00 CONNECT 2400", "05/21 04:00 HOST ID: 123/789", "05/21 04:01 BIRX: X 300",
         "05/21 04:02 DISCONNECT 00:01:00",
         // Figures for a system the nodelist lacks go nowhere.
         "05/21 05:00 ANSWER 2400", "05/21 05:00 HOST ID: 999/999 x y 045",
         "05/21 05:01 BIRX: B 5000", "05/21 05:02 DISCONNECT 00:01:00"});
  // Without the session lines the summary's heading is the very start of the output, which the
  // check at offset 0 needs.
  r.run->options.nodetail = true;
  r.run->options.nettots = true;
  NetmailReport(*r.run);

  const std::string& out = r.host.output;
  const std::string heading =
      "\x1b[1;36mQuendry's GT utility\x1b[0;36m #135\x1b[1;31m -\x1b[33m Summary of current "
      "GTNET.LOG\r\n\r\n";
  ASSERT_EQ(out.substr(0, heading.size()), heading);
  const std::string header1 =
      "\x1b[31m        \x1b[0;33m\xB3\x1b[1;36mProg \x1b[0;33m\xB3\x1b[1;32mSerial \x1b[0;33m\xB3"
      "\x1b[35m           \x1b[33m\xB3\x1b[1;32m -----Inbound------ \x1b[0;33m\xB3\x1b[1;31m "
      "-----Outbound----- \r\n";
  EXPECT_EQ(out.substr(heading.size(), header1.size()), header1);

  const std::string marked = r.Marked();
  // The bar between columns switches back to colour 6 each time, so every column title after the
  // first has to set its own colour again.
  const std::string bar = "{6}\xB3";
  const std::string header2 = "Net/Node" + bar + "{11}  Num" + bar + "{10} Number" + bar +
                              "{13} Remote ID " + bar + "{2}Answrs" + bar + "{9}AvBaud" + bar +
                              "{1}KBytes" + bar + "{4}Cnncts" + bar + "{3}AvBaud" + bar +
                              "{5}KBytes\r\n";
  const std::string h = "\xC4", x = "\xC5";
  auto run = [&h](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += h;
    return s;
  };
  // The runs have the widths of the column titles above, 8, 5, 7, 11 and then six times 6, so that
  // a crossing falls under each bar. A change to a column's width has to be made in the titles,
  // the rule and the rows together.
  const std::string rule = "{6}" + run(8) + x + run(5) + x + run(7) + x + run(11) + x + run(6) + x +
                           run(6) + x + run(6) + x + run(6) + x + run(6) + x + run(6) + "\r\n";
  const std::string row1 =
      "{12}123/456{6} \xB3{14} 045{6} \xB3{10}  2212{6} \xB3{13} HARBOUR 3{6} "
      "\xB3{2}    2{6} \xB3{9} 6000{6} \xB3{1}    1{6} \xB3{4}     {6} \xB3{3}"
      "     {6} \xB3{5}     \r\n";
  // The position is asserted before it is used, because substr throws when it is given npos as its
  // start.
  const size_t at = marked.find("Net/Node");
  ASSERT_NE(at, std::string::npos) << marked;
  EXPECT_EQ(marked.substr(at, header2.size() + rule.size() + row1.size()), header2 + rule + row1);

  // The 1536 bytes sent to 124/045 show as 2 kilobytes, and the 300 from 123/789 as 1 rather than
  // 0. The line "HOST ID: 123/789" has no further words, so that row has no program code and its
  // second column shrinks to two spaces.
  const std::string plain = r.Plain();
  EXPECT_NE(
      plain.find("124/045 \xB3 047 \xB3       \xB3           \xB3      \xB3      \xB3      \xB3"
                 "    1 \xB3"
                 "14400 \xB3    2\r\n"
                 "123/789 \xB3  \xB3       \xB3           \xB3      \xB3      \xB3    1 \xB3"
                 "    1 \xB3 2400 \xB3     \r\n\r\n"),
      std::string::npos)
      << plain;
  // A listed system without calls gets no row, and neither does a caller that the nodelist lacks,
  // whatever its files came to.
  EXPECT_EQ(plain.find("124/046"), std::string::npos);
  EXPECT_EQ(plain.find("999/999"), std::string::npos);
}

// The two calls are not closed by END or DISCONNECT, yet both systems get a row: a call counts
// from its address line on, not from its end.
TEST(NetmailReportTest, ProgramCodeColourAndPlainLinesWithNoIbm) {
  ReportRun r;
  r.Nodelist(kNodelist);
  r.Log({"05/21 01:00 ANSWER 2400", "05/21 01:00 HOST ID: 123/456 a b 047",
         "05/21 01:00 ANSWER 2400", "05/21 01:00 HOST ID: 124/045 a b 045"});
  // Has to come before the report, which then draws its table with "|", "-" and "+" in place of
  // the PC line characters 0xB3, 0xC4 and 0xC5.
  terminal::UseAsciiLines(r.run->screen);
  r.run->options.nodetail = true;
  r.run->options.nettots = true;
  NetmailReport(*r.run);
  const std::string plain = r.Plain();
  EXPECT_NE(plain.find("        |Prog |Serial |           | -----Inbound------ | "
                       "-----Outbound----- \r\n"
                       "Net/Node|  Num| Number| Remote ID |Answrs|AvBaud|KBytes|Cnncts|AvBaud|"
                       "KBytes\r\n"
                       "--------+-----+-------+-----------+------+------+------+------+------+-"
                       "-----\r\n"),
            std::string::npos)
      << plain;
  // The code picks its own colour: 047 is shown in {11} and 045 in {14}, while the address before
  // it stays {12} in both rows.
  const std::string marked = r.Marked();
  EXPECT_NE(marked.find("{12}123/456{6} |{11} 047"), std::string::npos);
  EXPECT_NE(marked.find("{12}124/045{6} |{14} 045"), std::string::npos);
}

// The kilobyte figure for the bytes a system's one file brought in.
TEST(NetmailReportTest, KilobytesFromSizesAsTheLogWritesThem) {
  struct Case {
    const char* size;
    const char* kilobytes;
  };
  // The figure is rounded to the nearest kilobyte, with the step to 2 at 1536 = 1.5 x 1024, but
  // 300 bytes still show as 1 so that a small file is not lost. A total of zero leaves the column
  // blank. A figure wider than five digits, such as 2097152 for 2147483648 bytes, is printed whole
  // and pushes the bar to the right.
  const Case cases[] = {
      {"300", "    1"},
      {"1535", "    1"},
      {"1536", "    2"},
      {"0", "     "},
      {"-500", "     "},                  // negative: counts nothing
      {"12abc", "     "},                 // not a number
      {"99999999999999999999", "     "},  // beyond any byte count
      {"2147483648", "2097152"},          // past 32 bits, still the truth
      {"4294967296", "4194304"},
  };
  for (const Case& c : cases) {
    ReportRun r;
    r.Nodelist(kNodelist);
    r.Log({"05/21 01:00 ANSWER 2400", "05/21 01:00 HOST ID: 123/456 a b 045",
           std::string("05/21 01:01 BIRX: B0000456.123 ") + c.size});
    r.run->options.nettots = true;
    NetmailReport(*r.run);
    const std::string plain = r.Plain();
    // The session line repeats the size just as the log has it, even where it counts for nothing,
    // as in "B-12abc(123/456)".
    EXPECT_NE(plain.find(std::string("B-") + c.size + "(123/456)"), std::string::npos) << c.size;
    // The average speed in front of the figure ties the match to the inbound kilobyte column,
    // since the outbound columns of this row are blank.
    EXPECT_NE(plain.find(std::string(" 2400 \xB3") + c.kilobytes + " \xB3"), std::string::npos)
        << c.size << "\n"
        << plain;
  }
}

TEST(NetmailReportTest, FiguresThatWouldWrapShowTheTruth) {
  ReportRun r;
  r.Nodelist(kNodelist);
  // 65,536 calls: a 16-bit count would be 0 and the row would vanish.
  std::string log;
  // The speeds add up to 65,536 x 57,600 = 3,774,873,600, which is more than a signed 32-bit sum
  // can hold, so a right average of 57600 also proves the sum wide enough.
  for (int i = 0; i < 65536; ++i) {
    log += "05/21 01:00 ANSWER 57600\r\n05/21 01:00 HOST ID: 123/456 a b 045\r\n";
  }
  // Each size fits in 31 bits but the two together do not: 4,000,000,000 / 1024 = 3,906,250, the
  // figure expected below.
  log +=
      "05/21 01:01 BIRX: B0000456.123 2000000000\r\n05/21 01:01 BIRX: B0000456.123 2000000000\r\n";
  r.bbs.Write("GTNET.LOG", log);
  r.run->options.nodetail = true;
  r.run->options.nettots = true;
  NetmailReport(*r.run);
  EXPECT_NE(r.Plain().find("123/456 \xB3 045 \xB3       \xB3           \xB3"
                           "65536 \xB3"
                           "57600 \xB3"
                           "3906250 \xB3"),
            std::string::npos)
      << r.Plain();
}

// One log is read under four choices of options. The choice has to hold for the session lines and
// for the summary's counts alike, so both are checked.
TEST(NetmailReportTest, TodayAndTheLastDayChooseTheLines) {
  // The two calls of 05/20 lie on either side of the time of day at which the last 24 hours begin.
  // The call of 04/21 has today's day number in another month, so comparing the day alone would
  // let it through.
  const std::vector<std::string> log = {"05/20 08:00 ANSWER 2400",
                                        "05/20 08:00 HOST ID: 123/456 a b 045",
                                        "05/20 08:01 DISCONNECT 1",
                                        "05/20 10:00 ANSWER 2400",
                                        "05/20 10:00 HOST ID: 123/456 a b 045",
                                        "05/20 10:01 DISCONNECT 2",
                                        "04/21 01:00 ANSWER 2400",
                                        "04/21 01:00 HOST ID: 123/456 a b 045",
                                        "04/21 01:01 DISCONNECT 3",
                                        "05/21 00:30 CONNECT 2400",
                                        "05/21 00:30 HOST ID: 123/456 a b 045",
                                        "05/21 00:31 DISCONNECT 4"};
  struct Case {
    bool today, last24hr, usDate;
    std::string plain;
    const char* calls;  // inbound and outbound calls in the summary
  };
  // With "today" the date is left out of the line, as it would be the same throughout. With USdate
  // it is written 05-20 instead of 20/05, and half past midnight becomes 24:30.
  const Case cases[] = {
      {false, false, false,
       " 0 20/05 08:00 24 123/456 045 \xF9\xF9 no work. 1\r\n"
       " 0 20/05 10:00 24 123/456 045 \xF9\xF9 no work. 2\r\n"
       " 0 21/04 01:00 24 123/456 045 \xF9\xF9 no work. 3\r\n"
       " 0 21/05 00:30 24 123/456 045 \xF9\xF9 no work. 4\r\n",
       "    3 \xB3 2400 \xB3      \xB3    1"},
      {true, false, false, " 0 00:30 24 123/456 045 \xF9\xF9 no work. 4\r\n",
       "      \xB3      \xB3      \xB3    1"},
      {false, true, false,
       " 0 20/05 10:00 24 123/456 045 \xF9\xF9 no work. 2\r\n"
       " 0 21/05 00:30 24 123/456 045 \xF9\xF9 no work. 4\r\n",
       "    1 \xB3 2400 \xB3      \xB3    1"},
      {false, true, true,
       " 0 05-20 10:00 24 123/456 045 \xF9\xF9 no work. 2\r\n"
       " 0 05-21 24:30 24 123/456 045 \xF9\xF9 no work. 4\r\n",
       "    1 \xB3 2400 \xB3      \xB3    1"},
  };
  for (const Case& c : cases) {
    ReportRun r;
    r.Nodelist(kNodelist);
    r.Log(log);
    r.run->options.today = c.today;
    r.run->options.last24hr = c.last24hr;
    r.run->settings.USdate = c.usDate;
    r.run->options.nettots = true;
    NetmailReport(*r.run);
    const std::string plain = r.Plain();
    // Skips the heading line, so that the comparison starts at the first session line and a
    // wrongly chosen earlier call shows at once.
    const size_t first = plain.find("\r\n") + 2;
    EXPECT_EQ(plain.substr(first, c.plain.size()), c.plain) << c.today << c.last24hr;
    EXPECT_NE(plain.find(c.calls), std::string::npos) << c.today << c.last24hr << "\n" << plain;
    // The indent follows the layout: a line without its date is six columns shorter, five for
    // "21/05" and one for the space, hence 27 in place of 33.
    EXPECT_EQ(r.run->screen.output.WrapIndent, c.today ? 27 : 33);
  }
}

// The fields before the transfers fill 32 columns and each transfer takes 19 with its leading
// space. Two of them end at column 70; a third would end at 89, so it moves to a new line. There
// 32 spaces and its own leading space put it exactly under the first transfer.
TEST(NetmailReportTest, LongSessionLinesWrapUnderTheTime) {
  ReportRun r;
  r.Nodelist(kNodelist);
  r.Log({"05/21 01:00 ANSWER 2400", "05/21 01:00 HOST ID: 123/456 a b 045",
         "05/21 01:01 BIRX: B0000456.123 1000000", "05/21 01:01 BIRX: B0000456.123 1000000",
         "05/21 01:01 BIRX: B0000456.123 1000000"});
  NetmailReport(*r.run);
  EXPECT_NE(
      r.Plain().find(" B-1000000(123/456)\r\n" + std::string(32, ' ') + " B-1000000(123/456)"),
      std::string::npos)
      << r.Plain();
}

// A START line and a line of no known form begin no session, so the report says that there were
// none instead of ending after its heading.
TEST(NetmailReportTest, NoSessionsAndTheSecondReportOfARun) {
  ReportRun r;
  r.Nodelist(kNodelist);
  r.Log({"05/21 01:00 START", "garbage"});
  NetmailReport(*r.run);
  EXPECT_EQ(r.Plain(),
            "Quendry's GT utility #135 - GTNET.LOG report\r\nNo netmail connects\r\n\r\n");
  EXPECT_NE(r.Marked().find("{2}No netmail connects"), std::string::npos);

  // The figures start again each time: a second report gives the same summary.
  ReportRun twice;
  twice.Nodelist(kNodelist);
  twice.Log({"05/21 01:00 ANSWER 2400", "05/21 01:00 HOST ID: 123/456 a b 045",
             "05/21 01:01 BIRX: B0000456.123 3000"});
  twice.run->options.nodetail = true;
  twice.run->options.nettots = true;
  NetmailReport(*twice.run);
  // Has to be a copy, because the output is cleared on the next line to catch the second report by
  // itself.
  const std::string first = twice.host.output;
  twice.host.output.clear();
  NetmailReport(*twice.run);
  // The texts are compared without colours, because the first colour sequence of a report depends
  // on the colour that the screen was left in.
  EXPECT_EQ(twice.Plain(), ReportRun::PlainOf(first));
}

TEST(NetmailReportTest, NodetailTurnsTheIndicatorEvery150Lines) {
  ReportRun r;
  r.Nodelist({NodeLine("123/456", "a", "b")});
  std::vector<std::string> log(301, "05/21 01:00 FORWARD");
  r.Log(log);
  r.run->options.nowork = false;
  r.run->options.nodetail = true;
  NetmailReport(*r.run);
  // The nodelist's own turn, then lines 1, 151 and 301.
  EXPECT_EQ(r.Plain(), "|\b \b|\b \b/\b \b-\b \b");
}

TEST(NetmailReportTest, NodetailTurnsTheIndicatorOnlyForLinesBeforeACtrlZ) {
  // Read in small pieces, the lines after the Ctrl-Z are read too before it is found; they must
  // neither count nor turn the indicator.
  std::string log;
  for (int i = 0; i < 200; ++i) log += "05/21 01:00 FORWARD\r\n";
  log += "\x1a";
  for (int i = 0; i < 300; ++i) log += "05/21 01:00 FORWARD\r\n";
  // Each line is 21 bytes, so the Ctrl-Z stands at offset 4200: dozens of blocks in at 64 bytes,
  // in the second block at 4096, and in the one block that holds the whole file at the largest
  // size.
  for (size_t block : {size_t{64}, size_t{4096}, size_t{1} << 23}) {
    ReportRun r;
    r.Nodelist({NodeLine("123/456", "a", "b")});
    r.bbs.Write("GTNET.LOG", log);
    r.run->options.nowork = false;
    r.run->options.nodetail = true;
    NetmailReport(*r.run, block);
    // The nodelist's own turn, then lines 1 and 151.
    EXPECT_EQ(r.Plain(), "|\b \b|\b \b/\b \b") << block;
  }
}

TEST(NetmailReportTest, MissingFiles) {
  ReportRun r;
  NetmailReport(*r.run);
  // Without a log the message is the whole output: there is no heading and no empty line at the
  // end.
  EXPECT_EQ(r.Plain(), r.bbs.File("GTNET.LOG") + " doesn't exist.\r\n");

  // Without a nodelist it is reported once; every system is then unknown, and no row is shown.
  ReportRun n;
  n.Log({"05/21 01:00 ANSWER 2400", "05/21 01:00 HOST ID: 123/456 a b 045",
         "05/21 01:01 DISCONNECT 1", "05/21 02:00 ANSWER 2400",
         "05/21 02:00 HOST ID: 123/456 a b 045", "05/21 02:01 DISCONNECT 2"});
  n.run->options.nettots = true;
  NetmailReport(*n.run);
  const std::string plain = n.Plain();
  const std::string missing = n.bbs.File("NODELIST.BBS") + " doesn't exist.";
  // The first and the last occurrence are the same one, so the second session, which needs the
  // nodelist again, did not repeat the message.
  EXPECT_EQ(plain.find(missing), plain.rfind(missing));
  EXPECT_NE(plain.find("\xF9\xF9 no work. NOT IN NODELIST 1\r\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("\xF9\xF9 no work. NOT IN NODELIST 2\r\n"), std::string::npos);
  // The output stops at the end of the table's rule and an empty line, which shows that no row
  // came after the header.
  EXPECT_EQ(plain.substr(plain.size() - 8), "\xC4\xC4\xC4\xC4\r\n\r\n");
}

TEST(NetmailReportTest, BadInputNeitherCrashesNorReachesTheTerminal) {
  // Lines short of words, control characters, a huge line, and line ends of every kind.
  const std::string crlf =
      "05/21 01:00 ANSWER\r\n"
      "05/21 01:00 HOST ID:\r\n"
      "05/21 01:00 BIRX:\r\n"
      "05/21 01:00 REMOTE\r\n"
      "05/21 01:00 \x1b[2J clear\x07\r\n" +
      std::string(1 << 20, 'x') +
      "\r\n"
      "05/21 01:00 DISCONNECT\r\n"
      "\x01\x02\xff\r\n";
  // Builds the same log with lone CRs by removing the LF of each pair, and below with lone LFs by
  // removing the CR. The search goes on from where the pair stood, which is now past or at a
  // single line end, so it moves on to the next pair.
  std::string crOnly = crlf;
  for (size_t at = crOnly.find("\r\n"); at != std::string::npos; at = crOnly.find("\r\n", at)) {
    crOnly.erase(at + 1, 1);
  }
  std::string lfOnly = crlf;
  for (size_t at = lfOnly.find("\r\n"); at != std::string::npos; at = lfOnly.find("\r\n", at)) {
    lfOnly.erase(at, 1);
  }
  std::string outputs[3];
  const std::string* logs[3] = {&crlf, &crOnly, &lfOnly};
  for (int i = 0; i < 3; ++i) {
    ReportRun r;
    r.Nodelist(kNodelist);
    r.bbs.Write("GTNET.LOG", *logs[i]);
    r.run->options.nettots = true;
    NetmailReport(*r.run);
    outputs[i] = r.host.output;
    // Plain() has the report's own colour sequences taken out, so an escape character left in it
    // could come from nowhere but the log. Control characters of the log are shown as "?".
    EXPECT_EQ(r.Plain().find('\x1b'), std::string::npos);
    EXPECT_EQ(r.Plain().find('\x07'), std::string::npos);
    EXPECT_NE(r.Plain().find(" ?[2J clear?"), std::string::npos) << r.Plain();
  }
  EXPECT_EQ(outputs[1], outputs[0]);
  EXPECT_EQ(outputs[2], outputs[0]);
  // Each missing word leaves its field empty and the rest of the line in place: speed 0, blank
  // address and code, a transfer shown as a bare "-", and no duration after the remark. The huge
  // line is a remark too, but the first remark of the session is the one that stays.
  EXPECT_NE(ReportRun::PlainOf(outputs[0])
                .find(" 0 21/05 01:00  0   \xF9I - ?[2J clear? NOT IN NODELIST \r\n"),
            std::string::npos)
      << ReportRun::PlainOf(outputs[0]);
}

TEST(NetmailReportTest, LineEndsSplitAcrossReadBlocks) {
  // With blocks of 1,024 bytes: a CR ending one block with its LF opening the next, a lone CR
  // ending a block, a line longer than a block (kept to its first 255 characters) and ended by a
  // CR LF that the next block splits, and a Ctrl-Z that ends the file.
  auto padTo = [](std::string& text, size_t size) { text.resize(size, ' '); };
  // The first padding puts the CR at offset 1023 and its LF at 1024, the start of the second
  // block. The next one puts the lone CR at 2047, the last byte of that block, where the reader
  // must look into the next block to learn that no LF follows.
  std::string log = "05/21 01:00 ANSWER 2400";
  padTo(log, 1023);
  log += "\r\n05/21 01:01 Split";
  padTo(log, 2047);
  log += "\r05/21 01:02 DISCONNECT 1\r\n05/21 01:03 ANSWER 2400\r\n05/21 01:03 Long";
  padTo(log, log.size() + 5000);
  // Stands more than 5,000 bytes into its line, far beyond the 255 characters kept, so it must not
  // appear in the remark "Long".
  log += "TAIL";
  // Rounds up to one byte short of a multiple of 4096: the log is 7,119 bytes long here and grows
  // to 8,191. The CR then ends a block and its LF opens the next for block sizes of both 1024 and
  // 4096.
  padTo(log, (log.size() / 4096 + 1) * 4096 - 1);
  log +=
      "\r\n05/21 01:04 DISCONNECT 2\r\n\x1a"
      "05/21 01:05 ANSWER 2400\r\n";
  for (size_t block : {size_t{1024}, size_t{4096}, size_t{1} << 20}) {
    ReportRun r;
    r.Nodelist(kNodelist);
    r.bbs.Write("GTNET.LOG", log);
    NetmailReport(*r.run, block);
    EXPECT_EQ(r.Plain(),
              "Quendry's GT utility #135 - GTNET.LOG report\r\n"
              " 0 21/05 01:00 24 Split 1\r\n"
              " 0 21/05 01:03 24 Long 2\r\n\r\n")
        << block;
  }
}

// The figures of a long, varied log come out the same however it is read: line by line for the
// session lines, or in parts on several threads with "nodetail", in blocks of any size.
TEST(NetmailReportTest, FiguresTheSameWhicheverWayTheLogIsRead) {
  // Sixty systems, 100/100 to 105/109. The sessions below draw nets up to 106, so some of the
  // callers are not in the nodelist and their figures must be dropped in every way of reading.
  std::vector<std::string> nodelist;
  for (int i = 0; i < 60; ++i) {
    nodelist.push_back(NodeLine(std::to_string(100 + i / 10) + "/" + std::to_string(100 + i % 10),
                                "S" + std::to_string(i), "P" + std::to_string(i)));
  }
  // The fixed seed makes the same log at each run of the test, so a failure can be repeated.
  std::mt19937 random(1995);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* ends[] = {"\r\n", "\n", "\r"};
  std::string log;
  // The sessions mix what could be handled differently at the edge of a block or a piece: one to
  // three kinds of line end, up to three transfers, a missing END, serial numbers above 32767, and
  // lines of up to 3,299 characters, longer than the smallest block.
  for (int session = 0; session < 4000; ++session) {
    const std::string address =
        std::to_string(100 + pick(7)) + "/" + std::to_string(100 + pick(10));
    std::vector<std::string> lines = {
        pick(2) ? "05/21 01:00 ANSWER " + std::to_string(pick(40000))
                : "05/21 01:00 CONNECT 9600 to x CRASH!",
        "05/21 01:00 " + std::string(pick(2) ? "HOST" : "ACCEPT") + " ID: " + address + " a b 0" +
            std::to_string(pick(100)),
        "05/21 01:00 REMOTE SN " + std::to_string(pick(70000)) + " ID " + std::to_string(pick(9)),
    };
    for (int f = pick(4); f > 0; --f) {
      const char* words[] = {"BIRX:", "BITX:", "ZMRX:", "ZMTX:", "RECV:", "XMIT:"};
      lines.push_back(std::string("05/21 01:00 ") + words[pick(6)] + " B0000045.123 " +
                      std::to_string(pick(3000000)));
    }
    if (pick(3) == 0) lines.push_back("05/21 01:00 END");
    if (pick(50) == 0) lines.push_back(std::string(300 + pick(3000), 'z'));
    lines.push_back("05/21 01:01 DISCONNECT 0:01");
    for (const std::string& line : lines) log += line + ends[pick(3)];
  }
  // The same log once more with a Ctrl-Z in the middle of a line: what follows it is not read.
  const std::string cut = log.substr(0, log.size() / 2 + 7) + "\x1a" + log;
  // The cast gives both list elements the type const std::string*; without it the list has two
  // different pointer types and does not compile.
  for (const std::string* text : {static_cast<const std::string*>(&log), &cut}) {
    std::string reference;
    // With "nodetail" on one thread as on several: what a piece's start leaves to the lines
    // before it is settled in order with what the pieces after it wrote.
    for (const size_t threads : {size_t{0}, size_t{1}, size_t{3}})
      for (bool nodetail : {false, true}) {
        for (size_t block : {size_t{700}, size_t{5000}, size_t{1} << 23}) {
          ReportRun r;
          r.Nodelist(nodelist);
          r.bbs.Write("GTNET.LOG", *text);
          r.run->options.nodetail = nodetail;
          NetmailReport(*r.run, block, threads);
          // The figures are taken from the nodelist's data and not from the output, which differs
          // with "nodetail". Stats runs parallel to Entries, so one index serves both. The code,
          // serial number and identity are texts or single values rather than sums, so they can
          // also show pieces that were joined in the wrong order.
          std::string figures;
          const NodelistData& list = r.run->nodelist;
          for (size_t e = 0; e < list.Entries.size(); ++e) {
            const NodeStatistics& s = list.Stats[e];
            figures += list.Entries[e].Address.String() + " " + std::to_string(s.InboundCalls) +
                       " " + std::to_string(s.OutboundCalls) + " " +
                       std::to_string(s.InboundSpeedSum) + " " +
                       std::to_string(s.OutboundSpeedSum) + " " + std::to_string(s.BytesReceived) +
                       " " + std::to_string(s.BytesSent) + " " + s.ProgramCode.String() + " " +
                       std::to_string(s.SerialNumber) + " " + s.RemoteIdentity.String() + "\n";
          }
          // The first of the 18 combinations, line by line in blocks of 700 bytes, sets the
          // reference for the others. The check for "100/100 " makes sure that it holds real
          // entries and is not an empty text that everything would match.
          if (reference.empty()) {
            reference = figures;
            EXPECT_NE(reference.find("100/100 "), std::string::npos);
          }
          EXPECT_EQ(figures, reference)
              << nodetail << " " << block << " " << text->size() << " " << threads;
        }
      }
  }
}

// Both are refused by a RunTimeFailure. Opening a fifo for reading normally waits until somebody
// writes to it, so a report that simply opened the log would hang here.
TEST(NetmailReportTest, AFifoOrDirectoryInPlaceOfTheLogEndsTheRunAtOnce) {
  {
    ReportRun r;
    ASSERT_EQ(mkfifo(r.bbs.File("GTNET.LOG").c_str(), 0600), 0);
    // Written out as try and catch, not EXPECT_THROW, because the error code inside the failure is
    // checked too.
    try {
      NetmailReport(*r.run);
      ADD_FAILURE() << "a fifo was read";
    } catch (const platform::RunTimeFailure& failure) {
      EXPECT_EQ(failure.error.code, platform::kAccessDenied);
    }
  }
  {
    ReportRun r;
    ASSERT_EQ(mkdir(r.bbs.File("GTNET.LOG").c_str(), 0700), 0);
    EXPECT_THROW(NetmailReport(*r.run), platform::RunTimeFailure);
  }
}

// Looking up an address must give the first entry that has it, so the call counts in Stats[0] and
// the later entry of the same address, Stats[2], stays at 0.
TEST(NetmailReportTest, AnAddressTwiceInTheNodelistCountsForTheFirst) {
  ReportRun r;
  r.Nodelist({NodeLine("124/045", "First", "A"), NodeLine("123/456", "Other", "B"),
              NodeLine("124/045", "Second", "C"), NodeLine("124/04", "Short", "D")});
  r.Log({"05/21 01:00 ANSWER 2400", "05/21 01:00 HOST ID: 124/045 a b 045",
         "05/21 01:00 ANSWER 2400", "05/21 01:00 HOST ID: 124/04 a b 045"});
  r.run->options.nettots = true;
  NetmailReport(*r.run);
  const std::vector<NodeStatistics>& stats = r.run->nodelist.Stats;
  EXPECT_EQ(stats[0].InboundCalls, 1);
  EXPECT_EQ(stats[2].InboundCalls, 0);
  // Columns 1-7 of the short address hold a space: the word "124/04" is not that address.
  EXPECT_EQ(stats[3].InboundCalls, 0);
  // The address is printed right-aligned to seven columns, and in {12}, the colour of a system
  // that the nodelist lacks.
  EXPECT_NE(r.Marked().find("{12} 124/04{13}"), std::string::npos) << r.Marked();
}

// Both functions take plain digits and give 0 for anything else, including a sign in front. A
// speed may go up to 4294967295, the largest unsigned 32-bit number; one more gives 0 and does not
// wrap round. Sizes have a wider range, shown here with 18 digits.
TEST(NetmailReportTest, SizesAndSpeedsAsRead) {
  EXPECT_EQ(SizeInBytes("1234"), 1234);
  EXPECT_EQ(SizeInBytes("+5"), 0);
  EXPECT_EQ(SizeInBytes(""), 0);
  EXPECT_EQ(SizeInBytes("999999999999999999"), 999999999999999999);
  EXPECT_EQ(SpeedOf("115200"), 115200);
  EXPECT_EQ(SpeedOf("4294967295"), 4294967295);
  EXPECT_EQ(SpeedOf("4294967296"), 0);
  EXPECT_EQ(SpeedOf("-2400"), 0);
}

}  // namespace
}  // namespace vexa::netmail
