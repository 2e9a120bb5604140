// Appending lines to GT.LOG.
#include <gtest/gtest.h>

#include "app/AppFixture.h"
#include "bbsdata/AppendLog.h"
#include "platform/IoError.h"

namespace vexa::bbsdata {
namespace {

using testing::BbsRun;

// Checks AppendLogLine by reading GT.LOG back after each call. A call creates the log if there is
// none, ends an unfinished last line, and then adds its own line with control characters replaced
// and CR LF at the end. A log that can't be written ends in a RunTimeFailure that carries the
// path.
TEST(AppendLogTest, EachLineEndsInCrLfAfterWhatIsThere) {
  BbsRun r;
  r.run->bbs.CallLogPath = r.bbs.File("GT.LOG");
  AppendLogLine(*r.run, "12-24-26 01:02   ; VEXA Since Scan");
  EXPECT_EQ(r.bbs.Read("GT.LOG"), "12-24-26 01:02   ; VEXA Since Scan\r\n");
  AppendLogLine(*r.run, "");
  AppendLogLine(*r.run, "12-24-26 01:03   ; VEXA MsgCount 7");
  EXPECT_EQ(r.bbs.Read("GT.LOG"),
            "12-24-26 01:02   ; VEXA Since Scan\r\n\r\n12-24-26 01:03   ; VEXA MsgCount 7\r\n");
}

TEST(AppendLogTest, ControlCharactersOfTheLineAreWrittenAsQuestionMarks) {
  BbsRun r;
  r.run->bbs.CallLogPath = r.bbs.File("GT.LOG");
  // The length of 25 keeps the NUL and the text after it. The six control bytes following 2J, the
  // CR and LF among them, become six question marks.
  AppendLogLine(*r.run, std::string("; VEXA Msg \x1b[2J\x01\x7f\r\n\0\x1a end", 25));
  EXPECT_EQ(r.bbs.Read("GT.LOG"), "; VEXA Msg ?[2J?????? end\r\n");
}

TEST(AppendLogTest, ALastLineWithoutItsLineEndIsEndedFirst) {
  // A lone CR or LF already counts as a line end, and an empty log needs none.
  const struct {
    std::string log;
    std::string after;
  } cases[] = {
      {"12-23 18:40 DISCONNECT 0:05:00", "12-23 18:40 DISCONNECT 0:05:00\r\nX\r\n"},
      {"a\r\n", "a\r\nX\r\n"},
      {"a\n", "a\nX\r\n"},
      {"a\r", "a\rX\r\n"},
      {"", "X\r\n"},
  };
  for (const auto& c : cases) {
    BbsRun r;
    r.run->bbs.CallLogPath = r.bbs.File("GT.LOG");
    r.bbs.Write("GT.LOG", c.log);
    AppendLogLine(*r.run, "X");
    EXPECT_EQ(r.bbs.Read("GT.LOG"), c.after) << c.log;
  }
}

TEST(AppendLogTest, AFailureEndsTheRunWithTheLogPath) {
  BbsRun r;
  r.run->bbs.CallLogPath = r.bbs.File("NO\\SUCH\\GT.LOG");
  try {
    AppendLogLine(*r.run, "x");
    FAIL() << "no failure";
  } catch (const platform::RunTimeFailure& failure) {
    EXPECT_NE(failure.error.code, 0);
    EXPECT_EQ(failure.error.path, r.bbs.File("NO\\SUCH\\GT.LOG"));
  }
}

}  // namespace
}  // namespace vexa::bbsdata
