// What one GTNET.LOG line means: the event each third word makes and the words it takes, for
// lines laid out as the mailer writes them and for lines whose words stand anywhere else.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "dates/Clock.h"
#include "netmail/LogEvent.h"

namespace vexa::netmail::detail {
namespace {

// The event as one text, every field in it, so that two events compare in one check.
std::string Shown(const LogEvent& e) {
  return std::to_string(e.kind) + " answer=" + std::to_string(e.answer) +
         " crash=" + std::to_string(e.crash) + " serial=" + std::to_string(e.serial) +
         " date=" + std::to_string(e.month) + "/" + std::to_string(e.day) +
         " number=" + std::to_string(e.number) + " a=[" + std::string(e.a) + "] b=[" +
         std::string(e.b) + "] c=[" + std::string(e.c) + "]";
}

LineSelection AllLines() {
  return {};
}
LineSelection Today() {
  LineSelection s;
  s.today = true;
  s.todayMonth = 5;
  s.todayDay = 21;
  return s;
}
LineSelection LastDay() {
  LineSelection s = Today();
  s.today = false;
  s.last24hr = true;
  s.yesterdayMonth = 5;
  s.yesterdayDay = 20;
  s.clockCompare = dates::ClockKey("09:07");
  return s;
}

TEST(LogEventTest, EachWordMakesItsEventAndTakesItsWords) {
  using K = LogEvent::Kind;
  struct Case {
    std::string line;
    LogEvent::Kind kind;
    std::string a, b, c;
    int64_t number = 0;
  };
  const std::string dropped;  // a text the event does not carry
  const Case cases[] = {
      {"05/21 01:11 BIRX: B0000456.123 300", K::kReceived, "BIRX:", "B0000456.123", "300", 300},
      {"05/21 01:11 ZMRX: E0012ABC.E01 4100", K::kReceived, "ZMRX:", "E0012ABC.E01", "4100", 4100},
      {"05/21 01:11 RECV: NODEDIFF.A21 99", K::kReceived, "RECV:", "NODEDIFF.A21", "99", 99},
      {"05/21 01:11 BITX: Q0040ABC.E01 1536", K::kSent, "BITX:", "Q0040ABC.E01", "1536", 1536},
      {"05/21 01:11 ZMTX: G0000456.123 7", K::kSent, "ZMTX:", "G0000456.123", "7", 7},
      {"05/21 01:11 XMIT: R0000456.123 -12", K::kSent, "XMIT:", "R0000456.123", "-12", 0},
      {"05/21 01:10 HOST ID: 123/456 The Lair 045", K::kAddress, "123/456", "045", dropped},
      {"05/21 01:10 ACCEPT ID: 1234/5678 Far Away 04567", K::kAddress, "1234/56", "045", dropped},
      {"05/21 01:10 HOST busy, try later", K::kRemark, "05/21 01:10 HOST busy, try later", dropped,
       dropped},
      {"05/21 01:10 ANSWER 2400", K::kConnect, "01:10", dropped, dropped, 2400},
      {"05/21 01:10 CONNECT 14400 to 999/001 CRASH!", K::kConnect, "01:10", dropped, dropped,
       14400},
      {"05/21 01:10 REMOTE SN 11701 GTPOWER 15.64  ", K::kRemote, "GTPOWER 1", dropped, dropped},
      {"05/21 01:12 END", K::kEnd, dropped, dropped, dropped},
      {"05/21 01:13 DISCONNECT 00:02:41", K::kDisconnect, "00:02:41", dropped, dropped},
      {"05/21 01:00 START GTMAIL 2.10", K::kStart, dropped, dropped, dropped},
      {"05/21 01:01 FORWARD 17 messages", K::kNothing, dropped, dropped, dropped},
      {"05/21 01:01 RECV", K::kNothing, dropped, dropped, dropped},
      {"05/21 01:01 XMIT", K::kNothing, dropped, dropped, dropped},
      {"05/21 01:01 ECHO 4 areas", K::kNothing, dropped, dropped, dropped},
      {"05/21 01:01 REPROCESSING", K::kNothing, dropped, dropped, dropped},
      // Words that are like them but not them are remarks.
      {"05/21 01:01 ENDS", K::kRemark, "05/21 01:01 ENDS", dropped, dropped},
      {"05/21 01:01 Answer 2400", K::kRemark, "05/21 01:01 Answer 2400", dropped, dropped},
      {"05/21 01:01 BIRX 1 2", K::kRemark, "05/21 01:01 BIRX 1 2", dropped, dropped},
      {"05/21 01:01 HOSTID: 1/2", K::kRemark, "05/21 01:01 HOSTID: 1/2", dropped, dropped},
      {"05/21 01:01 DISCONNECTED", K::kRemark, "05/21 01:01 DISCONNECTED", dropped, dropped},
      {"05/21 01:01 Password mismatch", K::kRemark, "05/21 01:01 Password mismatch", dropped,
       dropped},
      // A tab or a PC character that is a space with its high bit set parts no words.
      {"05/21\t01:00 END", K::kRemark, "05/21\t01:00 END", dropped, dropped},
      {"05/21 01:00\xA0"
       "END",
       K::kRemark,
       "05/21 01:00\xA0"
       "END",
       dropped, dropped},
      {"05/21 01:00\xA0"
       "X END",
       K::kEnd, dropped, dropped, dropped},
      // Too short for three words.
      {"05/21 01:00", K::kRemark, "05/21 01:00", dropped, dropped},
      {"05/21 01:00 ", K::kRemark, "05/21 01:00 ", dropped, dropped},
      {"", K::kRemark, "", dropped, dropped},
  };
  for (const Case& c : cases) {
    const LogEvent e = ParseLine(c.line, AllLines(), nullptr);
    EXPECT_EQ(e.kind, c.kind) << c.line;
    EXPECT_EQ(e.a, c.a) << c.line;
    EXPECT_EQ(e.b, c.b) << c.line;
    EXPECT_EQ(e.c, c.c) << c.line;
    EXPECT_EQ(e.number, c.number) << c.line;
  }
  // What else a connect and a remote line tell.
  const LogEvent answer = ParseLine("05/21 01:10 ANSWER 2400 CRASH!", AllLines(), nullptr);
  EXPECT_TRUE(answer.answer && answer.crash && answer.month == 5 && answer.day == 21);
  const LogEvent call = ParseLine("12/03 01:10 CONNECT 2400 to 1/2 CRASH!", AllLines(), nullptr);
  EXPECT_TRUE(!call.answer && call.crash && call.month == 12 && call.day == 3);
  EXPECT_EQ(ParseLine("05/21 01:10 REMOTE SN -32768 X", AllLines(), nullptr).serial, -32768);
  EXPECT_EQ(ParseLine("05/21 01:10 REMOTE SN 32768 X", AllLines(), nullptr).serial, 0);
}

// A line as the mailer writes it means what the same words mean anywhere else on the line: with
// more spaces between the first words, the event is the same, for every choice of lines.
TEST(LogEventTest, TheMailersLayoutMeansWhatTheWordsMean) {
  const std::string_view lines[] = {
      "05/21 01:11 BIRX: B0000456.123 300",
      "05/21 01:11 XMIT: R0000456.123 12",
      "05/21 01:10 HOST ID: 123/456 The Lair 045",
      "05/21 01:10 ACCEPT ID: 999/001 Some Where 047",
      "05/21 01:10 HOST busy",
      "05/21 01:10 ANSWER 9600 CRASH!",
      "05/20 23:59 CONNECT 14400 to 999/001 CRASH!",
      "05/20 09:07 CONNECT 14400",
      "05/20 09:08 END",
      "05/21 01:10 REMOTE SN 7106 GTPOWER 15.19",
      "05/21 01:12 END",
      "05/19 01:12 END",
      "05/21 01:13 DISCONNECT 00:02:41",
      "05/21 01:00 START GTMAIL",
      "05/21 01:00 FORWARD 2",
      "05/21 01:00 Carrier lost",
      "1/2/3 4:5:6 END",
      "05/21 01:00 E",
      // Dates and times of other widths.
      "05/21 01:000 ANSWER 2400",
      "05/21 1:00 ANSWER 2400",
      "5/21 01:00 ANSWER 2400",
      "05/211 01:00 ANSWER 2400",
  };
  for (const LineSelection& selection : {AllLines(), Today(), LastDay()}) {
    for (const std::string_view line : lines) {
      // Spaces added after the time, after the date, or after both (the date's first bytes,
      // where a connect line's date is read, stay where they are).
      const size_t afterDate = line.find(' ');
      const size_t afterTime = line.find(' ', afterDate + 1);
      std::string spaced[3] = {std::string(line), std::string(line), std::string(line)};
      spaced[0].insert(afterTime, " ");
      spaced[1].insert(afterDate, " ");
      spaced[2].insert(afterTime, "  ");
      spaced[2].insert(afterDate, "   ");
      for (const std::string& other : spaced) {
        LogEvent asWritten = ParseLine(line, selection, nullptr);
        LogEvent asSpaced = ParseLine(other, selection, nullptr);
        // A remark carries its whole line, which the spaces change.
        if (asWritten.kind == LogEvent::kRemark) {
          EXPECT_EQ(asWritten.a, line);
          EXPECT_EQ(asSpaced.a, other);
          asWritten.a = asSpaced.a = {};
        }
        EXPECT_EQ(Shown(asWritten), Shown(asSpaced)) << line << " | " << other;
      }
    }
  }
  // The day chosen: today's lines and, for the last day, yesterday's after the time of day.
  std::vector<std::string> kinds;
  for (const std::string_view line : {"05/21 01:12 END", "05/20 09:08 END", "05/20 09:07 END"}) {
    kinds.push_back(std::to_string(ParseLine(line, Today(), nullptr).kind) +
                    std::to_string(ParseLine(line, LastDay(), nullptr).kind));
  }
  const std::string end = std::to_string(LogEvent::kEnd);
  const std::string none = std::to_string(LogEvent::kNothing);
  EXPECT_EQ(kinds, (std::vector<std::string>{end + end, none + end, none + none}));
}

}  // namespace
}  // namespace vexa::netmail::detail
