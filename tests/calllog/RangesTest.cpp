// A log read in ranges by several threads gives what one plain pass gives, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CallLogFixture.h"
#include "calllog/VisitorList.h"

namespace vexa::calllog {
namespace {

using testing::CallLogRun;

// A log of every kind of line from a fixed seed, with odd line ends, long lines and "FILES"
// groups, some long enough to run over a range's first call.
std::string GeneratedLog(size_t size) {
  // The seed is fixed, so a call with the same size gives the same log again, and a shorter log is
  // the beginning of a longer one.
  uint64_t seed = 1995;
  auto pick = [&seed](int range) {
    // Unsigned arithmetic wraps at 64 bits, which the generator relies on. The upper 31 bits are
    // used because the low bits of such a generator repeat after short periods. The result runs
    // from 0 to range - 1, so range must be above 0.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((seed >> 33) % static_cast<uint64_t>(range));
  };
  const char* names[] = {"Sam Sysop", "Jane Caller", "Bob Local", "Nobody Known", "Caller 7"};
  const char* speeds[] = {"300", "1200", "2400", "9600", "19200", "Local", "38400"};
  std::string log = "LOG STARTED: 01-01-95\r\n";
  int day = 1;
  while (log.size() < size) {
    if (pick(40) == 0) day = day % 31 + 1;
    // Minutes start at 10 and so need no padding; hours and months are left with one digit when
    // they are below 10, as in "3-07 9:45".
    const std::string at = std::to_string(1 + pick(12)) + "-" + (day < 10 ? "0" : "") +
                           std::to_string(day) + " " + std::to_string(pick(24)) + ":" +
                           std::to_string(10 + pick(50));
    // About one line in fifty ends in a bare LF and nearly as many in a bare CR, so a range may
    // begin beside any of the three line ends.
    const char* end = pick(50) == 0 ? "\n" : pick(50) == 0 ? "\r" : "\r\n";
    switch (pick(20)) {
      case 0:
        log += at + " CRASH 2:250/" + std::to_string(pick(9)) + " " + speeds[pick(7)] + end;
        break;
      case 1:
        log += at + " Zmodem RX: " + std::to_string(pick(4)) + " FILES" + end;
        break;
      case 2:
        // The names announced are never written, so the ordinary lines that follow stand where the
        // group's names belong. Long groups are kept rare, about one turn in 600, or they would
        // hide most of the calls; the other turns of this case add nothing.
        if (pick(30) == 0)
          log += at + " Zmodem TX: " + std::to_string(50 + pick(400)) + " FILES" + end;
        break;
      case 3:
        log += at + "   ; VEXA Since Marker " + std::to_string(pick(100)) + end;
        break;
      case 4:
        log += at + "   ; VEXA MsgCount " + std::to_string(pick(9)) + end;
        break;
      case 5:
        log += "*** " + at + " ANSWER 2400 Sam Sysop" + end;
        break;
      case 6:
        // With the 9 to 11 characters of the date and time these lines have 209 to 410 characters,
        // on both sides of the reader's cut at 255.
        log += at + std::string(200 + pick(200), 'x') + end;
        break;
      case 7:
        log += at + "   ; CARRIER LOSS" + end;
        break;
      case 8:
        log += at + " OPEN Door" + end;
        break;
      case 9:
        log += at + " TX: FILE" + std::to_string(pick(1000)) + ".ZIP" + end;
        break;
      case 10:
        log += at + " Zmodem RX: UP" + std::to_string(pick(1000)) + ".ZIP" + end;
        break;
      case 11:
        log += at + "   ; VEXA Msg hello" + end;
        break;
      case 12:
        log += at + " DISCONNECT " + std::to_string(pick(3)) + ":0" + std::to_string(pick(9)) +
               ":1" + std::to_string(pick(9)) + end;
        break;
      case 13:
        log += at + " PASSWORD:" + end;
        break;
      default:
        log += at + " ANSWER " + speeds[pick(7)] + " " + names[pick(5)] + end;
        break;
    }
  }
  return log;
}

// The whole "gtlog" output, the exit flag and the totals' first line, read with a plan.
std::string Report(const std::string& log, const std::vector<std::string>& words, int threads,
                   int64_t smallestRange, bool indicator = true) {
  // Each report needs a run of its own, because a run keeps what its first pass gathered and would
  // not read the log again.
  CallLogRun r;
  // "Caller 7" is added to the fixture's users, while "Nobody Known" stays out, so the log holds
  // calls by listed and unlisted callers.
  r.bbs.Write("USER.CTL",
              testing::UserFile({{.name = "Sam Sysop", .location = "Room", .number = 1},
                                 {.name = "Jane Caller", .location = "Town", .number = 2},
                                 {.name = "Bob Local", .location = "Upstairs", .number = 3},
                                 {.name = "Caller 7", .location = "Seven", .number = 7}}));
  r.bbs.Write("GTUSER.BBS", "B Jane Caller x 2400 ANSI y 45 60 17:05\r\n");
  r.bbs.Write("GT.LOG", log);
  // The indicator's turns are part of the output; without it the threads start on their ranges
  // while the user list is read.
  r.run->options.nowork = !indicator;
  for (const std::string& word : words) {
    if (word == "names") r.run->options.names = true;
    if (word == "extra") r.run->options.extra = true;
    if (word == "duration") r.run->options.duration = true;
    if (word == "logtots") r.run->options.logtots = true;
    if (word == "lastn") r.run->options.lastn = true;
    if (word == "reverse") r.run->options.reverse = true;
    if (word == "sincelast") r.run->options.sincelast = true;
  }
  r.run->settings.LastN = 7;
  CallLogReport(*r.run, PassSplit{threads, smallestRange});
  // The flag joins the text so that one comparison of strings covers both.
  return r.host.output + (r.run->exitFlags.PasswordLineSeen ? "[password]" : "[none]");
}

TEST(RangesTest, ThreadsGiveThePlainPassByteForByte) {
  const std::string log = GeneratedLog(3 << 20);
  const std::vector<std::vector<std::string>> wordSets = {
      {"names", "extra", "duration", "logtots"},
      {"lastn", "logtots"},
      {"lastn", "reverse", "sincelast", "extra"},
      {"sincelast", "names", "extra"},
  };
  // The smallest ranges go from 4096 bytes, far below one thread's share of the log, to 1 MiB,
  // which fits into the 3 MiB log only three times and so cannot occupy six threads.
  const struct {
    int threads;
    int64_t range;
  } splits[] = {{6, 4096}, {6, 100000}, {6, int64_t{1} << 20}, {2, 4096}, {14, 4096}, {14, 150000}};
  for (const bool indicator : {true, false}) {
    for (const auto& words : wordSets) {
      const std::string plain = Report(log, words, 1, 0, indicator);
      for (const auto& split : splits) {
        const std::string ranges = Report(log, words, split.threads, split.range, indicator);
        const std::string what = ::testing::PrintToString(words) + " " +
                                 std::to_string(split.threads) + " threads, " +
                                 std::to_string(split.range) + (indicator ? "" : ", nowork");
        // The sizes are compared first, and the texts with == inside EXPECT_TRUE, because
        // EXPECT_EQ would print both long reports when they differ.
        ASSERT_EQ(ranges.size(), plain.size()) << what;
        EXPECT_TRUE(ranges == plain) << what;
      }
    }
  }
}

TEST(RangesTest, AGroupThatSwallowsEveryLaterLine) {
  std::string log = GeneratedLog(200000);
  // The count is larger than the number of lines that can follow. A generated line takes at least
  // 20 bytes, so 400,000 bytes hold about 20,000 lines at most, and the group is still open at the
  // end of the log. Later ranges are full of lines that look like calls but are names to the plain
  // pass.
  log += "12-20 8:01 ANSWER 2400 Jane Caller\r\n12-20 8:01 Zmodem TX: 60000 FILES\r\n";
  log += GeneratedLog(400000);
  for (const auto& words : std::vector<std::vector<std::string>>{{"names", "extra", "logtots"}}) {
    EXPECT_TRUE(Report(log, words, 5, 8192) == Report(log, words, 1, 0));
  }
}

}  // namespace
}  // namespace vexa::calllog
