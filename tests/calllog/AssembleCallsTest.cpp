// One pass over GT.LOG: the calls it finishes, what each carries, and the log totals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CallLogFixture.h"
#include "bbsdata/SysopFile.h"
#include "bbsdata/UserFile.h"
#include "calllog/AssembleCalls.h"

namespace vexa::calllog {
namespace {

using testing::CallLogRun;

// Callers and the sysop are recognized by name, so both files are read before the log is passed
// over. The result refers to the pass inside r and is valid only as long as r is.
const PassState& Assemble(CallLogRun& r, const std::vector<std::string>& lines) {
  r.Log(lines);
  bbsdata::ReadUserFile(*r.run);
  bbsdata::ReadSysopName(*r.run);
  // Starts from an empty pass, so nothing from an earlier one is added to the counts.
  r.run->calllog.pass = PassState{};
  AssembleCalls(*r.run);
  return r.run->calllog.pass;
}

// A record in a few words: kind, caller, date and time, speed, counts, names, flags.
std::string Describe(const Run& run, const CallRecord& c) {
  // A record holds only handles to its texts; the names themselves are kept in the store of the
  // same pass, so the two must be used together.
  const NameStore& names = run.calllog.pass.names;
  // N is a netmail call, S a since marker and C a caller; netmail is tested first.
  std::string text = c.netmail ? "N" : c.sinceMarker ? "S" : "C";
  if (c.caller != nullptr) text += " " + c.caller->Name;
  if (c.sinceMarker) text += " [" + std::string(names.Text(c.markerText)) + "]";
  text += " " + std::to_string(c.month) + "/" + std::to_string(c.day) + " " +
          std::string(c.clock.View()) + " [" + std::string(c.speed.View()) + "]";
  text += " m" + std::to_string(c.messages) + " o" + std::to_string(c.doors) + " u" +
          std::to_string(c.uploads) + " d" + std::to_string(c.downloads);
  // Zero is the handle of a list with no names.
  if (c.uploadNames != 0) text += " up[" + std::string(names.Text(c.uploadNames)) + "]";
  if (c.downloadNames != 0) text += " down[" + std::string(names.Text(c.downloadNames)) + "]";
  // The hours and minutes have meaning only when hasDuration is set.
  if (c.hasDuration) {
    text += " for " + std::string(c.hours.View()) + "h" + std::string(c.minutes.View());
  }
  if (c.carrierLoss) text += " lost";
  return text;
}

// The texts come in the order of the list, so a test checks the order of the records along with
// what they hold.
std::vector<std::string> Records(const CallLogRun& r) {
  std::vector<std::string> out;
  for (const CallRecord& c : r.run->calllog.pass.visitors.records)
    out.push_back(Describe(*r.run, c));
  return out;
}

// The two lines after "RX: 2 FILES" are the file names and make u2. DEMO.ZIP and the line with a
// bare "TX:" make d2. "Msg" and "MSG" both count, so case does not matter there. The length
// 1:07:30 is shown as 1h7.
TEST(AssembleCallsTest, OneCallWithEveryKindOfLine) {
  CallLogRun r;
  // Both options are set because the expected record holds the name lists and the length of the
  // call.
  r.run->options.names = true;
  r.run->options.duration = true;
  const PassState& pass =
      Assemble(r, {"12-20  8:01 ANSWER 2400 Jane Caller",
                   "12-20  8:01 PASSWORD:", "12-20  8:03 OPEN Trade Wars",
                   "12-20  8:09 Zmodem TX: DEMO.ZIP", "12-20  8:09 Zmodem RX: 2 FILES",
                   "12-20  8:09 ONE.ZIP", "12-20  8:09 TWO.ZIP", "12-20  8:10 TX: THREE.TXT",
                   "12-20  8:10   ; VEXA Msg To Sam", "12-20  8:11   ; VEXA MSG",
                   "12-20  8:11   ; CARRIER LOSS", "12-20  8:12 DISCONNECT 1:07:30"});
  EXPECT_EQ(Records(r), (std::vector<std::string>{
                            "C Jane Caller 12/20 8:01 [ 2400] m2 o1 u2 d2 up[ONE.ZIP TWO.ZIP] "
                            "down[DEMO.ZIP THREE.TXT] for 1h7 lost"}));
  EXPECT_TRUE(pass.passwordLineSeen);
  EXPECT_EQ(pass.totals.bbsCalls, 1);
  EXPECT_EQ(pass.totals.baud2400, 1);
  EXPECT_EQ(pass.totals.messages, 2);
  EXPECT_EQ(pass.totals.uploads, 2);
  EXPECT_EQ(pass.totals.downloads, 2);
  EXPECT_EQ(pass.totals.doors, 1);
  EXPECT_EQ(pass.totals.days, 1);
}

TEST(AssembleCallsTest, WordsAreFoundWhereverTheSpacingPutsThem) {
  // The first 64 bytes of a line are split eight at a time, the rest a byte at a time: words
  // before, across and past that edge, and spacing of every width, read as the log has them.
  const std::string wide(60, ' ');
  CallLogRun r;
  r.run->options.names = true;
  // In the first line "Caller" takes bytes 62 to 67 and so crosses the edge at 64. "EDGE.ZIP" does
  // the same from byte 61, and the long file name from byte 16. In the line with FAR.ZIP even the
  // "TX:" lies past the edge, at byte 71.
  Assemble(r, {"12-20  8:01 ANSWER 2400" + std::string(34, ' ') + "Jane Caller",
               "12-20  8:02   TX:" + std::string(44, ' ') + "EDGE.ZIP",
               "12-20  8:03" + wide + "TX:" + wide + "FAR.ZIP",
               "12-20  8:04 TX: " + std::string(50, 'L') + ".ZIP", "12-20  8:05 DISCONNECT 0:01:00",
               "12-20 8:06" + wide + "ANSWER    9600" + wide + "Jane Caller",
               "  12-20    8:07   ANSWER 300 Sam Sysop", "12-20  8:08 ANSWER 300 Sam  Sysop"});
  // The date is read from its columns, so the indented line has none; "Sam  Sysop" is nobody.
  EXPECT_EQ(Records(r), (std::vector<std::string>{
                            "C Jane Caller 12/20 8:01 [ 2400] m0 o0 u0 d3 down[EDGE.ZIP FAR.ZIP " +
                                std::string(50, 'L') + ".ZIP]",
                            "C Jane Caller 12/20 8:06 [ 9600] m0 o0 u0 d0",
                            "C Sam Sysop 0/0 8:07 [  300] m0 o0 u0 d0"}));
}

// The hours are kept as written, so 01 stays 01, while the minutes lose a leading zero: 07 becomes
// 7. Seconds are dropped. A length without all three parts is not worked out: "0:30" leaves "0:"
// for the hours and nothing for the minutes.
TEST(AssembleCallsTest, DurationsAsTheDisconnectLineGivesThem) {
  struct Case {
    const char* length;
    const char* shown;
  };
  const Case cases[] = {
      {"1:07:30", "1h7"}, {"12:00:59", "12h0"},  {"0:00:20", "0h0"}, {"2:00:10", "2h0"},
      {"1:05:00", "1h5"}, {"01:15:00", "01h15"}, {"0:30", "0:h"},    {"", "h"}};
  for (const Case& c : cases) {
    CallLogRun r;
    r.run->options.duration = true;
    Assemble(r, {"12-20  8:01 ANSWER 2400 Jane Caller",
                 std::string("12-20  8:12 DISCONNECT ") + c.length});
    ASSERT_EQ(r.run->calllog.pass.visitors.records.size(), 1u);
    const CallRecord& call = r.run->calllog.pass.visitors.records.front();
    EXPECT_EQ(std::string(call.hours.View()) + "h" + std::string(call.minutes.View()), c.shown)
        << c.length;
  }
}

// Padding comes first from the left, up to five columns; the field itself holds six characters, so
// 115200 fits and a longer word is cut. "Local" is held in small letters.
TEST(AssembleCallsTest, ASpeedIsRightAlignedInFiveColumnsAndAWiderOneKeptAsItIsUpToSix) {
  const struct {
    std::string word;
    std::string held;
  } cases[] = {{"300", "  300"},
               {"2400", " 2400"},
               {"14400", "14400"},
               {"115200", "115200"},
               {"ABCDEFGHIJKLMNOPQRST", "ABCDEF"},
               {"Local", "local"}};
  for (const auto& c : cases) {
    CallLogRun r;
    Assemble(r, {"12-20  8:01 ANSWER " + c.word + " Jane Caller"});
    EXPECT_EQ(Records(r),
              (std::vector<std::string>{"C Jane Caller 12/20 8:01 [" + c.held + "] m0 o0 u0 d0"}))
        << c.word;
  }
}

// A call is not finished by its disconnect: the message and the door after it are still added. The
// second disconnect and the late carrier loss change nothing, and LATE.ZIP is counted neither in
// the call nor in the totals.
TEST(AssembleCallsTest, AfterTheDisconnectOnlyMessagesAndDoorsCount) {
  CallLogRun r;
  const PassState& pass =
      Assemble(r, {"12-20  7:00 Zmodem TX: EARLY.ZIP", "12-20  7:00   ; VEXA Msg before any call",
                   "12-20  8:01 ANSWER Local Jane Caller", "12-20  8:12 DISCONNECT 0:11:00",
                   "12-20  8:12 DISCONNECT 0:11:00", "12-20  8:13   ; CARRIER LOSS",
                   "12-20  8:13 Zmodem TX: LATE.ZIP", "12-20  8:13 OPEN Door",
                   "12-20  8:14   ; VEXA Msg", "12-20  8:14   ; CARRIER  LOSS"});
  EXPECT_EQ(Records(r), (std::vector<std::string>{"C Jane Caller 12/20 8:01 [local] m1 o1 u0 d0"}));
  // The lines before the first call are counted, but belong to no call.
  EXPECT_EQ(pass.totals.downloads, 1);
  // One message from before the first call and one from after the disconnect.
  EXPECT_EQ(pass.totals.messages, 2);
  EXPECT_EQ(pass.totals.localCalls, 1);
}

// The marker closes the record of the caller and opens one of its own with the same time and
// speed. Downloads go on from the caller's count, so BEFORE.ZIP and AFTER.ZIP make d2, while
// messages start again and reach 4 through MsgCount.
TEST(AssembleCallsTest, SinceMarkerSplitsTheCallItIsWrittenIn) {
  CallLogRun r;
  r.run->options.names = true;
  Assemble(r, {"12-20  8:01 ANSWER 9600 Jane Caller", "12-20  8:02 Zmodem TX: BEFORE.ZIP",
               "12-20  8:03   ; VEXA Msg", "12-20  8:04   ; VEXA Since Messages since Monday",
               "12-20  8:05 Zmodem TX: AFTER.ZIP", "12-20  8:05 Zmodem RX: UP.ZIP",
               "12-20  8:06   ; VEXA MsgCount 4", "12-20  8:07 DISCONNECT 0:06:00",
               "12-20  9:00 CRASH 2:250/1 19200", " 3-05  9:07   ; VEXA Since Second marker"});
  // The call keeps only the names it had when it was recorded; the marker goes on with them.
  EXPECT_EQ(Records(r), (std::vector<std::string>{
                            "C Jane Caller 12/20 8:01 [ 9600] m1 o0 u0 d1 down[BEFORE.ZIP]",
                            "S [Messages since Monday] 12/20 8:01 [ 9600] m4 o0 u1 d2 up[UP.ZIP] "
                            "down[BEFORE.ZIP AFTER.ZIP]",
                            "N 12/20 9:00 [19200] m0 o0 u0 d0",
                            // A marker after a netmail call carries that call's time and speed.
                            "S [Second marker] 12/20 9:00 [19200] m0 o0 u0 d0"}));
  const LogTotals& totals = r.run->calllog.pass.totals;
  // The marker records are not counted as calls.
  EXPECT_EQ(totals.bbsCalls, 1);
  EXPECT_EQ(totals.netmailCalls, 1);
  EXPECT_EQ(totals.baud19200, 0);  // netmail speeds are not counted
  // One from the Msg line and four from MsgCount.
  EXPECT_EQ(totals.messages, 5);
}

// A line "n FILES" claims the next n lines as names, before they are looked at for anything else.
// The third word of a line is taken as the name, which is why "ANSWER" stands in the list.
TEST(AssembleCallsTest, FilesGroupsTakeTheirLinesWhateverTheyHold) {
  CallLogRun r;
  r.run->options.names = true;
  const PassState& pass =
      Assemble(r, {"12-20  8:01 ANSWER 2400 Jane Caller", "12-20  8:02 Zmodem RX: 3 FILES",
                   "12-20  8:02 A.ZIP", "12-20 10:00 ANSWER 300 Sam Sysop", "12-20  8:02 C.ZIP",
                   "12-20  8:03 Zmodem TX: x FILES", "12-20  8:04 Zmodem TX: -2 FILES",
                   "12-20  8:05 Zmodem TX: 60000 FILES", "12-20  8:05 LAST.ZIP"});
  // The "ANSWER" line inside the group is a file name, not a call; a count that runs past the
  // end of the log stops there, and is kept whole (not in 8 bits).
  EXPECT_EQ(Records(r),
            (std::vector<std::string>{"C Jane Caller 12/20 8:01 [ 2400] m0 o0 u3 d59998 "
                                      "up[A.ZIP ANSWER C.ZIP] down[LAST.ZIP]"}));
  EXPECT_EQ(pass.totals.bbsCalls, 1);
  EXPECT_EQ(pass.totals.baud300, 0);
  EXPECT_EQ(pass.totals.uploads, 3);
  // "x" is no number and adds 0, "-2" takes two off and 60000 is added in full although one line
  // follows: 0 - 2 + 60000 = 59998.
  EXPECT_EQ(pass.totals.downloads, 59998);
}

// The length is looked at before a name is added. Five names with their spaces make 44 characters,
// so the sixth still goes in and makes 53; from then on only the " +" is put at the end. The count
// goes on to 12.
TEST(AssembleCallsTest, NameListsStopGrowingPastFiftyCharacters) {
  CallLogRun r;
  r.run->options.names = true;
  std::vector<std::string> lines = {"12-20  8:01 ANSWER 2400 Jane Caller",
                                    "12-20  8:02 Zmodem RX: 12 FILES"};
  for (int i = 1; i <= 12; ++i) lines.push_back("12-20  8:02 FILE" + std::to_string(1000 + i));
  Assemble(r, lines);
  const CallRecord& call = r.run->calllog.pass.visitors.records.front();
  EXPECT_EQ(r.run->calllog.pass.names.Text(call.uploadNames),
            "FILE1001 FILE1002 FILE1003 FILE1004 FILE1005 FILE1006 +");
  EXPECT_EQ(call.uploads, 12);
}

// In eight bits 300 would become 44 and 256 would become 0.
TEST(AssembleCallsTest, CountsAboveAByteAreKept) {
  CallLogRun r;
  std::vector<std::string> lines = {"12-20  8:01 ANSWER 2400 Jane Caller"};
  for (int i = 0; i < 300; ++i) lines.push_back("12-20  8:02   ; VEXA Msg");
  for (int i = 0; i < 256; ++i) lines.push_back("12-20  8:02 TX: F.ZIP");
  Assemble(r, lines);
  const CallRecord& call = r.run->calllog.pass.visitors.records.front();
  EXPECT_EQ(call.messages, 300);
  EXPECT_EQ(call.downloads, 256);
}

// Holds the rules for which lines count where. A line that starts with "***" is passed over
// altogether, so its speed of 300 is not counted either.
TEST(AssembleCallsTest, TotalsOfCallsSpeedsAndDays) {
  CallLogRun r;
  r.run->options.nosysop = true;
  const PassState& pass =
      Assemble(r, {" 6-30 10:00 ANSWER 38400 Jane Caller", " 7-01 10:00 ANSWER Local Visitor Vic",
                   " 7-01 11:00 ANSWER Local Sam Sysop", "*** 7-09 11:00 ANSWER 300 Jane Caller",
                   " 7-02 12:00 ANSWER 1200 Sam Sysop", " 7-02 12:00 ANSWER 9600 Bob Local",
                   "xx-yy 13:00 CRASH 1/1 9600", " 8-02 14:00 ANSWER 19200 Bob Local"});
  const LogTotals& t = pass.totals;
  // Only the day number is compared with the one before, so 8-02 after 7-02 is not a new day.
  EXPECT_EQ(t.days, 3);  // 30, 1, 2; the passed-over line and the bad date count no day
  // Visitor Vic is among the six, though he is not in the list of records.
  EXPECT_EQ(t.bbsCalls, 6);
  EXPECT_EQ(t.sysopCalls, 2);  // "nosysop" leaves them out of the list, not the totals
  EXPECT_EQ(t.localCalls, 1);  // a local caller not in the user file is not counted
  EXPECT_EQ(t.netmailCalls, 1);
  EXPECT_EQ(t.baud300, 0);
  EXPECT_EQ(t.baud1200, 1);
  // Bob's call only; the netmail call at 9600 is left out.
  EXPECT_EQ(t.baud9600, 1);
  EXPECT_EQ(t.baud19200, 1);
  EXPECT_EQ(Records(r), (std::vector<std::string>{"C Jane Caller 6/30 10:00 [38400] m0 o0 u0 d0",
                                                  "C Bob Local 7/2 12:00 [ 9600] m0 o0 u0 d0",
                                                  "N 0/0 13:00 [ 9600] m0 o0 u0 d0",
                                                  "C Bob Local 8/2 14:00 [19200] m0 o0 u0 d0"}));
}

// The flag tells about the last call alone: an ANSWER or CRASH line clears it, and a passed-over
// line cannot set it.
TEST(AssembleCallsTest, PasswordLineOfTheLastCall) {
  struct Case {
    std::vector<std::string> lines;
    bool seen;
  };
  const Case cases[] = {
      {{"12-20 8:01 ANSWER 2400 Jane Caller", "12-20 8:01 PASSWORD:"}, true},
      {{"12-20 8:01 PASSWORD:", "12-20 8:02 ANSWER 2400 Jane Caller"}, false},
      {{"12-20 8:01 ANSWER 2400 Jane Caller", "12-20 8:01 PASSWORD:", "12-20 9:00 CRASH 1/1 2400"},
       false},
      {{"12-20 8:01 ANSWER 2400 Jane Caller", "*** 8:01 PASSWORD:"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    CallLogRun r;
    // Set to false first, so a true can only come from this pass.
    r.run->exitFlags.PasswordLineSeen = false;
    Assemble(r, c.lines);
    EXPECT_EQ(r.run->exitFlags.PasswordLineSeen, c.seen) << ::testing::PrintToString(c.lines);
  }
}

// Month and day come from fixed columns, characters 1-2 and 4-5, while the time is a word of the
// line. Text that is no number gives 0. The month is held in a byte, so "-1" becomes 255. The time
// is kept as written, without a check of its range, but cut to seven characters: "123:4567" loses
// its last digit.
TEST(AssembleCallsTest, DateAndTimeOfALine) {
  struct Case {
    const char* line;
    int month, day;
    const char* clock;
  };
  const Case cases[] = {
      {" 3-05  9:07 ANSWER 2400 Jane Caller", 3, 5, "9:07"},
      {"12-20 21:34 ANSWER 2400 Jane Caller", 12, 20, "21:34"},
      {" 3-05 24:05 ANSWER 2400 Jane Caller", 3, 5, "24:05"},
      {"xx-yy 9:7 ANSWER 2400 Jane Caller", 0, 0, "9:7"},
      {"1-2 1:00 ANSWER 2400 Jane Caller", 0, 1, "1:00"},  // characters 4-5: " 1"
      {"-1-+2 1:00 ANSWER 2400 Jane Caller", 255, 2, "1:00"},
      {"12-20 123:4567 ANSWER 2400 Jane Caller", 12, 20, "123:456"},
  };
  for (const Case& c : cases) {
    CallLogRun r;
    Assemble(r, {c.line});
    ASSERT_EQ(r.run->calllog.pass.visitors.records.size(), 1u) << c.line;
    const CallRecord& call = r.run->calllog.pass.visitors.records.front();
    EXPECT_EQ(call.month, c.month) << c.line;
    EXPECT_EQ(call.day, c.day) << c.line;
    EXPECT_EQ(call.clock.View(), c.clock) << c.line;
  }
}

// The one real call must be found between the junk and a line of a million NULs, and the last line
// has no line end.
TEST(AssembleCallsTest, GarbageLinesDoNoHarm) {
  CallLogRun r;
  std::string junk;
  // 37 is odd, so the 4096 bytes run through all 256 values, 16 times each, line ends and the DOS
  // end-of-file mark 0x1A among them.
  for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 37) % 256);
  // Written directly and not through Log(), because the exact bytes matter here.
  r.bbs.Write("GT.LOG", "LOG STARTED:\r\n" + junk + "\r\n12-20 8:01 ANSWER 2400 Jane Caller\r\n" +
                            std::string(1 << 20, '\0') + "\r\n12-20 8:02 DISCONNECT 0:01:00");
  bbsdata::ReadUserFile(*r.run);
  r.run->calllog.pass = PassState{};
  AssembleCalls(*r.run);
  EXPECT_EQ(r.run->calllog.pass.totals.bbsCalls, 1);
  ASSERT_EQ(r.run->calllog.pass.visitors.records.size(), 1u);
}

}  // namespace
}  // namespace vexa::calllog
