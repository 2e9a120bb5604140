// A thousand logon runs in a row on one copy of the demo BBS, on a fixed day: the README's logon
// line and, turn about, the same with "entered" (which notes the caller's new messages in
// GT.LOG). VEXA.CNF comes to a fixed point, apart from the order of its Define and Stamp entries,
// which each write-back turns round; GT.LOG grows by the tag lines of the "entered" runs and by
// nothing else; every run ends the same way; no temporary file stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "faults/FaultBbs.h"

namespace vexa::testing {
namespace {

TEST(StabilityTest, AThousandLogonRunsKeepTheSettingsAndOnlyAddTagLines) {
  VEXA_SKIP_WITHOUT_FAKETIME();
  TempDir top;
  const FaultBbs bbs(top.File("bbs"));
  // Two entries of each repeatable kind, so the write-backs turn their order round.
  bbs.Write("VEXA.CNF", bbs.Read("VEXA.CNF") +
                            "Define logon = 'door sincelast gtlog'\r\nStamp daily = 'Daily'\r\n");
  const std::vector<std::string> lines[] = {
      {"door", "sincelast", "gtlog", "unread?", "messages", "pause"},
      {"door", "sincelast", "gtlog", "entered", "messages", "pause"},
  };
  // The sanitizer build runs each one several times slower.
#ifdef VEXA_SANITIZER_RUNTIME
  const int runs = 200;
#else
  const int runs = 1000;
#endif
  std::string settings[2];  // after the last run of each turn
  std::vector<std::string> settingsLines;
  std::string tagLines;  // what one "entered" run adds to GT.LOG
  int exitCode[2] = {-1, -1};
  for (int i = 0; i < runs; ++i) {
    SCOPED_TRACE("run " + std::to_string(i + 1));
    const int turn = i % 2;
    const std::string logBefore = bbs.Read("GT.LOG");
    const VexaResult result = bbs.Run(lines[turn]);
    ASSERT_FALSE(result.timedOut);
    // The closed input meets the last pause as a hang-up, which the sysop is told of; nothing
    // else goes wrong.
    ASSERT_TRUE(result.err.starts_with("vexa: input ended: ")) << result.err;
    ASSERT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    if (i < 2) exitCode[turn] = result.exitCode;
    ASSERT_EQ(result.exitCode, exitCode[turn]);

    const std::string log = bbs.Read("GT.LOG");
    ASSERT_TRUE(log.starts_with(logBefore)) << "GT.LOG changed before its end";
    const std::string added = log.substr(logBefore.size());
    if (turn == 0) {
      ASSERT_EQ(added, "");
    } else if (i == 1) {
      tagLines = added;
      ASSERT_NE(tagLines, "");
      for (const std::string& line : SortedLines(tagLines)) {
        ASSERT_TRUE(line.starts_with("12-23 18:50   ; VEXA ")) << line;
        ASSERT_NE(result.out.find(line), std::string::npos) << line << " was not shown";
      }
    } else {
      ASSERT_EQ(added, tagLines);
    }

    const std::string now = bbs.Read("VEXA.CNF");
    if (i == 1) settingsLines = SortedLines(now);
    if (i >= 1) {
      ASSERT_EQ(SortedLines(now), settingsLines);
    }
    // From the third run on, each file is the one of two runs before (the order of the entries
    // turns round at each write, so the same order comes back every other run).
    if (i >= 3) {
      ASSERT_EQ(now, settings[i % 2]);
    }
    settings[i % 2] = now;
  }
  EXPECT_EQ(exitCode[0], 2);  // unread mail, as the demo has it
  EXPECT_NE(settings[0], settings[1]);
  EXPECT_TRUE(TemporaryFilesUnder(bbs.path()).empty());
}

}  // namespace
}  // namespace vexa::testing
