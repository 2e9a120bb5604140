// The "gtlog" command: titles, the calls listed and how each line is written, the totals table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "CallLogFixture.h"
#include "NodelistLine.h"
#include "calllog/VisitorList.h"
#include "dates/Today.h"
#include "platform/IoError.h"

namespace vexa::calllog {
namespace {

using testing::CallLogRun;

// Two calls to the board and one by a mailer, which the totals count apart. TX and RX are seen
// from the board, so TX: DEMO.ZIP is a download by Jane and RX: 2 FILES an upload by Sam, with the
// names on the next two lines. Many tests rest on these exact lines, so a change here moves the
// expected lists and totals.
const std::vector<std::string> kTwoCalls = {"12-20 21:34 ANSWER 2400 Jane Caller",
                                            "12-20 21:35 Zmodem TX: DEMO.ZIP",
                                            "12-20 21:36   ; VEXA Msg",
                                            "12-20 21:40 DISCONNECT 0:05:10",
                                            "12-21  9:00 ANSWER Local Sam Sysop",
                                            "12-21  9:01 OPEN Door",
                                            "12-21  9:02 Zmodem RX: 2 FILES",
                                            "12-21  9:02 A.ZIP",
                                            "12-21  9:02 B.ZIP",
                                            "12-21  9:05   ; CARRIER LOSS",
                                            "12-21  9:05 DISCONNECT 1:00:00",
                                            "12-21 10:00 CRASH 2:250/1 9600"};

// Runs "gtlog" with the option words given (as flags) on a log of the lines given.
std::string Report(CallLogRun& r, const std::vector<std::string>& lines) {
  // The log must be written before the report runs, since the report reads it at once. The output
  // returned is all that the run has written so far, not just this report's part.
  r.Log(lines);
  CallLogReport(*r.run);
  return r.host.output;
}

std::string Plain(CallLogRun& r, const std::vector<std::string>& lines) {
  Report(r, lines);
  return r.PlainOutput();
}

TEST(VisitorListTest, AWholeListByteForByte) {
  CallLogRun r;
  r.run->options.extra = r.run->options.names = r.run->options.duration = true;
  // The expected bytes hold only changes of colour. After "1;31" a plain "34" keeps the
  // brightness, and a "0;" appears where it has to go off, so adding or moving one coloured piece
  // also changes the sequence after it. The durations come from the DISCONNECT lines: 0:05:10 is
  // shown as 5 min and 1:00:00 as 1 hr.
  EXPECT_EQ(Report(r, kTwoCalls),
            "\x1b[1;36mQuendry's GT utility\x1b[0;36m #135\x1b[1;31m -\x1b[33m Recent visitors\r\n"
            "\x1b[0;31m20/12 \x1b[1;31m21:34 \x1b[34m 2400\x1b[33m Jane Caller\x1b[0;32m from "
            "\x1b[36mDemotown\x1b[32m for\x1b[1;31m 5\x1b[0;32m min\r\n"
            "  \x1b[33mEntered \x1b[1;33m1\x1b[0;33m message\x1b[32m, \x1b[31mDownloaded "
            "\x1b[1;31mDEMO.ZIP\r\n"
            "\x1b[0;31m21/12 \x1b[1;31m09:00 \x1b[0;35mlocal\x1b[33m Sam Sysop\x1b[1;36m -\x1b[35m "
            "sysop\x1b[0;32m for\x1b[1;31m 1\x1b[0;32m hr\x1b[1;31m Carrier Loss\r\n"
            "\x1b[0;32m  \x1b[35mOpened \x1b[1;35m1\x1b[0;35m door\x1b[32m, Uploaded \x1b[1;32m2"
            "\x1b[0;32m files\r\n"
            "  Uploaded: \x1b[1;32mA.ZIP B.ZIP\r\n"
            "\x1b[0;31m21/12 \x1b[1;31m10:00  9600\x1b[32m Postman Pat\r\n"
            "\r\n");
}

TEST(VisitorListTest, TheTotalsTableByteForByte) {
  CallLogRun r;
  r.run->options.notime = r.run->options.logtots = true;
  const std::string output = Report(r, kTwoCalls);
  // The first blank line ends the list, and the 4 skips its two CR LF pairs, so the table starts
  // with its own title.
  const std::string table = output.substr(output.find("\r\n\r\n") + 4);
  // The title starts with "36" and not "1;36" because brightness is still on from the end of the
  // list; the table's bytes therefore depend on what was written before it. Messages, doors and
  // files are counted although "extra" is off. The mailer's 9600 call adds to the netmail row
  // only, which leaves the 9600 baud row at 0.
  EXPECT_EQ(
      table,
      "\x1b[36mQuendry's GT utility\x1b[0;36m #135\x1b[1;31m -\x1b[33m Summary of current "
      "log\r\n"
      "\x1b[32mNumber of days in log:        \x1b[36m    2\x1b[0;35m     Total 300 baud calls:"
      "         \x1b[34m    0\r\n"
      "\x1b[1;33mTotal BBS calls:              \x1b[0;32m    2\x1b[33m     Total 1200 baud "
      "calls:        \x1b[1;32m    0\r\n"
      "\x1b[0;36mTotal calls by sysop:         \x1b[35m    1\x1b[1;36m     Total 2400 baud "
      "calls:        \x1b[31m    1\r\n"
      "\x1b[34mTotal local calls:            \x1b[0;33m    1\x1b[36m     Total 9600 baud "
      "calls:        \x1b[1;33m    0\r\n"
      "\x1b[31mTotal inbound netmail calls:  \x1b[35m    1\x1b[0;32m     Total 19200 baud "
      "calls:       \x1b[1;35m    0\r\n"
      "\x1b[0;35mTotal messages entered:       \x1b[31m    1\x1b[1;33m     Total files "
      "uploaded:         \x1b[36m    2\r\n"
      "Total doors opened:           \x1b[32m    1\x1b[0;31m     Total files downloaded:   "
      "    \x1b[33m    1\r\n"
      "\r\n");
}

TEST(VisitorListTest, WideCountsAreWrittenInFull) {
  CallLogRun r;
  r.run->options.logtots = true;
  // With this flag set the report takes the totals planted below and does not count from the log,
  // so large numbers need no large log.
  r.run->calllog.LogRead = true;  // as after a pass that found these
  r.run->calllog.pass.totals.bbsCalls = 2500000;
  r.run->calllog.pass.totals.days = 40000;
  r.Log({});
  CallLogReport(*r.run);
  const std::string plain = r.PlainOutput();
  // Counts are set to the right in five columns. 40000 just fills them, while 2500000 has seven
  // digits and pushes the rest of its row two columns to the right instead of being cut.
  EXPECT_NE(plain.find("Total BBS calls:              2500000     Total 1200"), std::string::npos);
  EXPECT_NE(plain.find("Number of days in log:        40000     Total 300"), std::string::npos);
}

TEST(VisitorListTest, Titles) {
  struct Case {
    bool lastn, reverse, sincelast;
    int lastN;
    const char* title;
  };
  // "lastn" wins over "sincelast" in the title. A LastN of 1 or less gives the singular title, and
  // that one never mentions the reverse order, since a list of one call has none.
  const Case cases[] = {
      {false, false, false, 10, "Recent visitors"},
      {false, true, false, 10, "Recent visitors (in reverse order)"},
      {false, false, true, 10, "Since your last call"},
      {false, true, true, 10, "Since your last call (in reverse order)"},
      {true, false, true, 10, "Last 10 visitors"},
      {true, true, false, 10, "Last 10 visitors (in reverse order)"},
      {true, false, false, 1, "Last visitor"},
      {true, true, false, 1, "Last visitor"},
      {true, false, false, 0, "Last visitor"},
      {true, false, false, -5, "Last visitor"},
  };
  for (const Case& c : cases) {
    CallLogRun r;
    r.run->options.lastn = c.lastn;
    r.run->options.reverse = c.reverse;
    r.run->options.sincelast = c.sincelast;
    r.run->settings.LastN = static_cast<int16_t>(c.lastN);
    const std::string plain = Plain(r, {});
    EXPECT_EQ(plain.substr(0, plain.find("\r\n")),
              std::string("Quendry's GT utility #135 - ") + c.title);
    // The log holds only its header here, so each kind of list must say that it is empty and still
    // end with a blank line.
    EXPECT_NE(plain.find("\r\nNo visitors yet!\r\n\r\n"), std::string::npos) << c.title;
  }
}

// 25 calls by Jane at 10:00, 10:01, ... with Bob's at the minutes given.
std::vector<std::string> TwentyFiveCalls(const std::vector<int>& bobAt = {}) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 25; ++i) {
    // All the calls share one day and hour, so the minute alone tells which call a listed line
    // came from.
    const std::string minute = (i < 10 ? "0" : "") + std::to_string(i);
    bool bob = false;
    for (int at : bobAt) bob = bob || at == i;
    lines.push_back("12-20 10:" + minute + " ANSWER 2400 " + (bob ? "Bob Local" : "Jane Caller"));
  }
  return lines;
}

// The minutes of the calls listed, in the order listed.
std::vector<int> MinutesListed(const std::string& plain) {
  std::vector<int> minutes;
  for (size_t at = plain.find("20/12 10:"); at != std::string::npos;
       at = plain.find("20/12 10:", at + 1)) {
    // The text searched for has 9 characters, so the two digits of the minute start at at + 9.
    // "05" is read as decimal 5.
    minutes.push_back(std::stoi(plain.substr(at + 9, 2)));
  }
  return minutes;
}

TEST(VisitorListTest, WhichCallsEachListShows) {
  struct Case {
    bool lastn, reverse, sincelast;
    int lastN;
    std::vector<int> bobAt;  // the current caller is Bob
    std::vector<int> listed;
  };
  // A LastN of 0 or less still lists one call, and one above the number of calls lists them all.
  // "sincelast" starts after the caller's latest call: with Bob at 5 and 21 the list begins at 22,
  // and with Bob at 25 nothing is left. When "lastn" is given too, it alone decides, so a LastN of
  // 2 in reverse shows 25 and 24.
  const std::vector<Case> cases = {
      {true, false, false, 10, {}, {16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
      {true, true, false, 10, {}, {25, 24, 23, 22, 21, 20, 19, 18, 17, 16}},
      {true, false, false, 0, {}, {25}},
      {true, true, false, -1, {}, {25}},
      {true, false, false, 40, {}, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                    14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
      {false, false, true, 10, {5, 21}, {22, 23, 24, 25}},
      {false, true, true, 10, {5, 21}, {25, 24, 23, 22}},
      {true, true, true, 2, {5, 21}, {25, 24}},
      {false, false, true, 10, {25}, {}},
      // No call by the caller: the first record stands for it, or the reverse list runs out.
      {false, false, true, 10, {}, {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                    14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
      {false, true, true, 3, {}, {25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13,
                                  12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1}},
  };
  for (const Case& c : cases) {
    CallLogRun r;
    // This file makes Bob the current caller; without it "sincelast" would have no call of his to
    // look for.
    r.bbs.Write("GTUSER.BBS", "B Bob Local x 2400 ANSI y 45 60 17:05\r\n");
    r.run->options.lastn = c.lastn;
    r.run->options.reverse = c.reverse;
    r.run->options.sincelast = c.sincelast;
    r.run->settings.LastN = static_cast<int16_t>(c.lastN);
    const std::string plain = Plain(r, TwentyFiveCalls(c.bobAt));
    // The lists are compared in order, so this checks the direction as well as the choice of
    // calls.
    EXPECT_EQ(MinutesListed(plain), c.listed)
        << c.lastn << c.reverse << c.sincelast << " " << c.lastN;
  }
}

TEST(VisitorListTest, FiltersLeaveCallsOutOfTheListOnly) {
  // The caller at 08:00 is not in the user file; the marker carries that call's time.
  const std::vector<std::string> log = {
      "12-19 23:00 ANSWER 2400 Jane Caller", "12-20  9:00 ANSWER 2400 Jane Caller",
      "12-20 11:00 ANSWER Local Sam Sysop",  "12-20 12:00 ANSWER 2400 Sam Sysop",
      "12-20 13:00 ANSWER Local Bob Local",  "12-20 14:00 CRASH 1/1 2400",
      "12-21  8:00 ANSWER 9600 Not Known",   "12-21  8:30   ; VEXA Since Weekly",
      "12-21  9:00 ANSWER 9600 Jane Caller"};
  struct Case {
    const char* option;
    std::vector<std::string> times;
  };
  // The first case sets no option and is the measure for the others. Sam calls once locally and
  // once by modem, and Bob once locally, which tells three options apart: "nosysop" drops 11:00
  // and 12:00, "nolocal" drops 11:00 and 13:00, and "nolocsy" drops only 11:00, the call that is
  // both.
  const std::vector<Case> cases = {
      {"",
       {"19/12 23:00", "20/12 09:00", "20/12 11:00", "20/12 12:00", "20/12 13:00", "20/12 14:00",
        "21/12 09:00"}},
      {"nosysop", {"19/12 23:00", "20/12 09:00", "20/12 13:00", "20/12 14:00", "21/12 09:00"}},
      {"nolocal", {"19/12 23:00", "20/12 09:00", "20/12 12:00", "20/12 14:00", "21/12 09:00"}},
      {"nolocsy",
       {"19/12 23:00", "20/12 09:00", "20/12 12:00", "20/12 13:00", "20/12 14:00", "21/12 09:00"}},
      {"nocrash",
       {"19/12 23:00", "20/12 09:00", "20/12 11:00", "20/12 12:00", "20/12 13:00", "21/12 09:00"}},
      {"today", {"09:00"}},
      // At 10:30 on the 21st: the 20th's calls after 10:30, and today's.
      {"24hr", {"20/12 11:00", "20/12 12:00", "20/12 13:00", "20/12 14:00", "21/12 09:00"}},
  };
  for (const Case& c : cases) {
    CallLogRun r;
    const std::string option = c.option;
    r.run->options.nosysop = option == "nosysop";
    r.run->options.nolocal = option == "nolocal";
    r.run->options.nolocsy = option == "nolocsy";
    r.run->options.nocrash = option == "nocrash";
    r.run->options.today = option == "today";
    r.run->options.last24hr = option == "24hr";
    // The date is set by hand because "today" and "24hr" measure from it; with the real clock the
    // expected lists would hold on one day only.
    r.run->today = dates::MakeToday({2026, 12, 21, 1, 10, 30, 0, 0}, false);
    const std::string plain = Plain(r, log);
    std::vector<std::string> times;
    size_t at = plain.find("\r\n") + 2;
    // The walk starts behind the title line and ends at the blank line after the list, where the
    // next CR LF is found at the place where the line starts.
    for (size_t next = plain.find("\r\n", at); next != at && next != std::string::npos;
         at = next + 2, next = plain.find("\r\n", at)) {
      const std::string line = plain.substr(at, next - at);
      if (line.find("Weekly") != std::string::npos) continue;  // markers skip the exclusions
      // "today" leaves the date out of each line, so a line starts with the 5 characters of the
      // time. Otherwise date, space and time take 11, as in "20/12 11:00".
      times.push_back(line.substr(0, option == "today" ? 5 : 11));
    }
    EXPECT_EQ(times, c.times) << option;
    // The marker is listed by every filter but the dates.
    EXPECT_EQ(plain.find("Weekly") != std::string::npos, true) << option;
  }
}

// A day and month are two digits each, a 0 in front of one; a negative one, kept in a byte, shows
// its first two digits (-9 as 247, -1 as 255).
TEST(VisitorListTest, LineStarts) {
  struct Case {
    bool usDate, notime, today;
    const char* start;
    const char* date = "12-20";
  };
  // The log gives the month first, so "03-05" is the 5th of March: 05/03 by default and 03-05 with
  // USdate. "notime" drops both the date and the time, "today" only the date.
  const Case cases[] = {
      {false, false, false, "20/12 21:34  2400 Jane Caller"},
      {true, false, false, "12-20 21:34  2400 Jane Caller"},
      {false, true, false, " 2400 Jane Caller"},
      {false, false, true, "21:34  2400 Jane Caller"},
      {false, false, false, "05/03 21:34  2400 Jane Caller", "03-05"},
      {true, false, false, "03-05 21:34  2400 Jane Caller", "03-05"},
      {false, false, false, "25/24 21:34  2400 Jane Caller", "-9--1"},
      {true, false, false, "24-25 21:34  2400 Jane Caller", "-9--1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    CallLogRun r;
    r.run->settings.USdate = c.usDate;
    r.run->options.notime = c.notime;
    r.run->options.today = c.today;
    // The clock stands at 22:00 on the day of the call, so the case with "today" still lists the
    // call of 21:34.
    r.run->today = dates::MakeToday({2026, 12, 20, 0, 22, 0, 0, 0}, false);
    const std::string plain = Plain(r, {std::string(c.date) + " 21:34 ANSWER 2400 Jane Caller"});
    // The line ends on both sides make this a match of the whole line, so an extra piece before or
    // after the expected text fails too.
    EXPECT_NE(plain.find("\r\n" + std::string(c.start) + " from Demotown\r\n"), std::string::npos)
        << plain;
  }
}

TEST(VisitorListTest, SysopsOfOtherSystems) {
  auto node = [](const std::string& address, const std::string& phone, const std::string& place,
                 const std::string& system, const std::string& sysop) {
    return testing::NodelistLine(address, phone, place, system, sysop) + "\r\n";
  };
  // Jane has two entries, and the first one is shown. In the output the underscore of "North_Town"
  // becomes a space and the ".XA" at the end of the system's name is gone.
  const std::string nodelist =
      node("250/1", "44-71-234567", "North_Town", "Jane's Place .XA", "Jane Caller") +
      node("250/2", "*Unlisted", "Hilltop", "Bob's Den", "Bob Local") +
      node("250/3", "1-555-1234", "Far", "Again", "Jane Caller");
  const std::vector<std::string> log = {"12-20 10:00 ANSWER 2400 Jane Caller",
                                        "12-20 11:00 ANSWER 2400 Bob Local",
                                        "12-20 12:00 ANSWER 2400 Sam Sysop"};
  {
    CallLogRun r;
    r.run->options.sysoploc = true;
    r.bbs.Write("NODELIST.BBS", nodelist);
    const std::string plain = Plain(r, log);
    EXPECT_NE(plain.find("10:00  2400 Jane Caller sysop of Jane's Place North Town\r\n"),
              std::string::npos);
    EXPECT_NE(plain.find("11:00  2400 Bob Local sysop of Bob's Den Hilltop\r\n"),
              std::string::npos);
    // The board's own sysop is marked as such and not looked up as the sysop of another system.
    EXPECT_NE(plain.find("12:00  2400 Sam Sysop - sysop\r\n"), std::string::npos);
  }
  {
    CallLogRun r;
    r.run->options.sysoploc = r.run->options.sysopnum = true;
    // A name on this list is treated as an ordinary caller even though the nodelist has an entry
    // for it, so Bob is shown with his place from the user file.
    r.run->settings.NonSysopList.push_front("Bob Local");
    r.bbs.Write("NODELIST.BBS", nodelist);
    const std::string plain = Plain(r, log);
    // With "sysopnum" the telephone number takes the place of the town.
    EXPECT_NE(plain.find("Jane Caller sysop of Jane's Place 071-234-567\r\n"), std::string::npos);
    EXPECT_NE(plain.find("Bob Local from Upstairs\r\n"), std::string::npos);
  }
  {
    CallLogRun r;  // no nodelist: said once, before the list, which goes on without it
    r.run->options.sysoploc = true;
    const std::string plain = Plain(r, log);
    // The text before the first call is compared as a whole, which pins the message between the
    // title and the list. The search that follows starts at that call, so a second message further
    // down would be found.
    EXPECT_EQ(plain.substr(0, plain.find("20/12")),
              "Quendry's GT utility #135 - Recent visitors\r\n" + r.bbs.File("NODELIST.BBS") +
                  " doesn't exist.\r\n");
    EXPECT_EQ(plain.find("doesn't exist", plain.find("20/12")), std::string::npos);
    EXPECT_NE(plain.find("20/12 10:00  2400 Jane Caller from Demotown\r\n"), std::string::npos);
  }
}

// The nodelist's whole telephone word reaches the national form: numbers of 13 and 14
// characters, as the BBS world writes them, come out in full.
TEST(VisitorListTest, SysopNumbersAreShownWhole) {
  const struct {
    const char* phone;
    const char* shown;
  } cases[] = {
      {"44-71-234-5678", "071-234-5678"},
      {"44-1-234-5678", "01-234-5678"},
      {"44-272-123456", "0272-123456"},
      {"1-800-555-12345", "1-800-555-1234"},  // no national form: cut at 14 as shown
  };
  for (const auto& c : cases) {
    CallLogRun r;
    r.run->options.sysoploc = r.run->options.sysopnum = true;
    r.bbs.Write(
        "NODELIST.BBS",
        testing::NodelistLine("250/1", c.phone, "Town", "Jane's Place", "Jane Caller") + "\r\n");
    const std::string plain = Plain(r, {"12-20 10:00 ANSWER 2400 Jane Caller"});
    EXPECT_NE(plain.find("Jane Caller sysop of Jane's Place " + std::string(c.shown) + "\r\n"),
              std::string::npos)
        << c.phone << "\n"
        << plain;
  }
}

TEST(VisitorListTest, NationalNumbers) {
  // A leading "44-" gives way to a 0, and a number that starts otherwise comes back unchanged. The
  // last case shows both the grouping and the limit: twelve digits in a row after "81-" become two
  // groups, 999-9999, and the rest is dropped.
  const std::pair<const char*, const char*> cases[] = {
      {"44-71-234-5678", "071-234-5678"},
      {"44-1-234-5678", "01-234-5678"},
      {"44-272-123456", "0272-123456"},
      {"1-555-1234", "1-555-1234"},
      {"44-", "0-"},
      {"44-81-999999999999", "081-999-9999"},
  };
  for (const auto& [phone, shown] : cases) EXPECT_EQ(NationalNumber(phone), shown) << phone;
}

TEST(VisitorListTest, ActivityLines) {
  struct Case {
    std::vector<std::string> lines;
    const char* shown;
  };
  const std::string call = "12-20 10:00 ANSWER 2400 Jane Caller";
  // The group announces 12 files and the loop supplies exactly 12 names. With fewer, the group
  // would still be waiting for names when the log ends.
  std::vector<std::string> manyFiles = {call, "12-20 10:01 Zmodem TX: 12 FILES"};
  for (int i = 0; i < 12; ++i) manyFiles.push_back("12-20 10:01 FILE" + std::to_string(1000 + i));
  // A name line needs no date: in "x y A.ZIP" the third word is the name. A single file is named
  // within the sentence, several in a list of their own. Of the 12 downloads six names are
  // written, and the plus sign stands for the others. "VEXA MsgCount 3" adds three messages at
  // once, while each OPEN line adds one door.
  const std::vector<Case> cases = {
      {{call, "12-20 10:01 Zmodem RX: 3 FILES", "x y A.ZIP", "x y B.ZIP", "x y C.ZIP"},
       "  Uploaded: A.ZIP B.ZIP C.ZIP\r\n"},
      {{call, "12-20 10:01 Zmodem RX: 2 FILES", "x y A.ZIP", "x y B.ZIP", "12-20 10:02 TX: D.ZIP"},
       "  Downloaded D.ZIP\r\n  Uploaded: A.ZIP B.ZIP\r\n"},
      {{call, "12-20 10:01 OPEN A", "12-20 10:01 OPEN B", "12-20 10:02   ; VEXA MsgCount 3"},
       "  Entered 3 messages, Opened 2 doors\r\n"},
      {manyFiles,
       "  Downloaded 12 files\r\n  Downloaded: FILE1000 FILE1001 FILE1002 FILE1003 FILE1004 "
       "FILE1005 +\r\n"},
  };
  for (const Case& c : cases) {
    CallLogRun r;
    r.run->options.extra = r.run->options.names = true;
    const std::string plain = Plain(r, c.lines);
    // The text must follow the caller's line directly and be followed by the blank line that ends
    // the list, so no other activity line can stand between them.
    EXPECT_NE(plain.find(" from Demotown\r\n" + std::string(c.shown) + "\r\n"), std::string::npos)
        << plain;
  }
  CallLogRun r;  // without "names", counts only
  r.run->options.extra = true;
  EXPECT_NE(Plain(r, {call, "12-20 10:01 Zmodem RX: 1 FILES", "x y A.ZIP"})
                .find(" from Demotown\r\n  Uploaded 1 file\r\n"),
            std::string::npos);
}

TEST(VisitorListTest, ControlCharactersFromTheFilesNeverReachTheCaller) {
  CallLogRun r;
  // The record replaces the fixture's users and holds the same raw bytes as the name in the log,
  // so the call finds its user and is listed. The bytes are changed for the output, not for the
  // lookup.
  r.bbs.Write("USER.CTL", testing::UserRecord(
                              {.name = "Eve\x1b[2J", .location = "Bell\a\b town", .number = 9}));
  r.run->options.extra = r.run->options.names = true;
  // Without colours the program writes no escape sequences of its own, so any ESC in the output
  // must have come from a file.
  r.run->screen.output.AnsiOn = false;
  // The literal is split after \x1b because a hex escape takes in all the hex digits that follow,
  // and the "00" of the speed would become part of it.
  const std::string out = Report(
      r, {"12-20 10:00 ANSWER 24\x1b"
          "00 Eve\x1b[2J",
          "12-20 10:01 TX: EVIL\x07.ZIP", "12-20 10:02   ; VEXA Since Bad\x1b]0;x\x07 marker"});
  for (const char c : out) {
    // Where char is signed, a byte above 127 would be negative and fail the comparison with 32,
    // hence the cast.
    const auto code = static_cast<unsigned char>(c);
    EXPECT_TRUE(code >= 32 || c == '\r' || c == '\n') << static_cast<int>(code);
  }
  // Each control byte becomes one question mark and the rest stays, so the "[2J" after an ESC is
  // shown as plain text. The three checks cover a user record, a file name from the log and the
  // text of a marker.
  EXPECT_NE(out.find("Eve?[2J from Bell?? town"), std::string::npos) << out;
  EXPECT_NE(out.find("Downloaded EVIL?.ZIP"), std::string::npos) << out;
  EXPECT_NE(out.find("Bad?]0;x? marker"), std::string::npos) << out;
}

TEST(VisitorListTest, ASecondGtlogWritesWhatTheFirstGathered) {
  CallLogRun r;
  r.run->options.logtots = true;
  const std::string first = Plain(r, kTwoCalls);
  r.Log({"12-22 10:00 ANSWER 2400 Jane Caller"});  // not read again
  // The output grows from report to report, so it is emptied to leave only what the second one
  // writes.
  r.host.output.clear();
  CallLogReport(*r.run);
  const std::string heading = "Quendry's GT utility #135 - Recent visitors\r\n";
  ASSERT_EQ(first.substr(0, heading.size()), heading);
  // The second report is the first one without its heading. The call of 12-22 must not show up,
  // which proves that the new log was not read.
  EXPECT_EQ(r.PlainOutput(), first.substr(heading.size()));
}

TEST(VisitorListTest, MissingOrUnreadableLog) {
  {
    CallLogRun r;
    r.run->screen.output.AnsiOn = false;
    // The fixture writes no GT.LOG by itself, so the file is missing here. The message is then the
    // whole output, without a title or an empty list.
    CallLogReport(*r.run);
    EXPECT_EQ(r.host.output, r.bbs.File("GT.LOG") + " doesn't exist.\r\n");
  }
  {
    CallLogRun r;
    // A directory in the log's place does exist, so this is not the missing file of the case
    // above: the failure leaves the report as an exception, and the FAIL below is reached only if
    // none is thrown.
    ASSERT_EQ(mkdir(r.bbs.File("GT.LOG").c_str(), 0755), 0);
    try {
      CallLogReport(*r.run);
      FAIL() << "a directory was read as the log";
    } catch (const platform::RunTimeFailure& failure) {
      EXPECT_EQ(failure.error.code, 5);
    }
  }
}

TEST(VisitorListTest, CallersNotInTheUserFileAreCountedNotListed) {
  CallLogRun r;
  r.run->options.logtots = true;
  const std::string plain = Plain(r, {"12-20 10:00 ANSWER Local Visiting Vic"});
  EXPECT_NE(plain.find("No visitors yet!"), std::string::npos);
  EXPECT_NE(plain.find("Total BBS calls:                  1"), std::string::npos);
  // The call was made locally, yet it adds to the BBS calls only; the row of local calls stays at
  // 0 for a caller without a user record.
  EXPECT_NE(plain.find("Total local calls:                0"), std::string::npos);
}

}  // namespace
}  // namespace vexa::calllog
