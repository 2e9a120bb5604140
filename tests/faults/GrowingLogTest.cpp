// GT.LOG grown by another program (the BBS on another node), a piece of a line at a time, while
// "gtlog" reads it: the run ends normally, and its report holds the lines of the log as it was,
// each whole and in order, with nothing else but (should the growth come before the run took
// the log's size) the added netmail calls. The next run lists the added calls.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FaultBbs.h"
#include "e2e/FileWatch.h"
#include "e2e/VexaProcess.h"

namespace vexa::testing {
namespace {

// A log of many calls by Jane Caller, who is in the demo's user file.
std::string LargeLog(int calls) {
  std::string log = "LOG STARTED: 12-01\r\n";
  char line[96];
  for (int i = 0; i < calls; ++i) {
    const int day = 1 + i % 22, minute = i % 60;
    snprintf(line, sizeof line,
             "12-%02d 10:%02d ANSWER 2400 Jane Caller\r\n12-%02d 10:%02d PASSWORD:\r\n"
             "12-%02d 10:%02d DISCONNECT 0:05:00\r\n",
             day, minute, day, minute, day, minute);
    log += line;
  }
  return log;
}

// The lines of a report that are not the added netmail calls'.
std::vector<std::string> LinesWithout(const std::string& out, const std::string& left) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = out.find("\r\n"); end != std::string::npos; end = out.find("\r\n", start)) {
    std::string line = out.substr(start, end - start);
    if (line.find(left) == std::string::npos) lines.push_back(std::move(line));
    start = end + 2;
  }
  if (start < out.size()) lines.push_back(out.substr(start) + " (not ended)");
  return lines;
}

TEST(GrowingLogTest, ALogGrownWhileReadIsReportedAsItWasWhenOpened) {
  TempDir top;
  const FaultBbs bbs(top.File("bbs"));
  bbs.Write("VEXA.CNF", bbs.Read("VEXA.CNF") + "Postman = 'Grown Postman'\r\n");
  const int calls =
#ifdef VEXA_SANITIZER_RUNTIME
      20000;
#else
      60000;
#endif
  bbs.Write("GT.LOG", LargeLog(calls));
  const std::vector<std::string> words[] = {{"noANSI", "nowork", "gtlog"},
                                            {"noANSI", "nowork", "lastbit", "gtlog"}};
  for (const std::vector<std::string>& args : words) {
    SCOPED_TRACE(args[2]);
    const std::string log = bbs.Read("GT.LOG");
    const VexaResult still = bbs.Run(args);
    ASSERT_EQ(still.exitCode, 0) << still.err;
    const std::vector<std::string> expected = LinesWithout(still.out, "Grown Postman");
    ASSERT_GT(expected.size(), args[2] == "gtlog" ? static_cast<size_t>(calls) : 50u);

    // The run opens GT.LOG (the handshake); from then on netmail calls are added to it, a piece
    // of a line at a time, until the run has ended.
    FileWatch watch(bbs.path(), IN_OPEN);
    ASSERT_TRUE(watch.watching());
    VexaProcess run(args, bbs.Env(), bbs.path(), false);
    const bool opened = watch.WaitFor("GT.LOG", 20000, [&run] {
      run.ReadUntil("\x01", 5);  // keeps the run's output flowing
      return !run.HasEnded();
    });
    ASSERT_TRUE(opened) << "the run never opened GT.LOG";
    const std::string added = "12-23 18:51 CRASH 2:250/1 2400\r\n";
    int pieces = 0;
    // (At most about a megabyte, should the run hang.)
    while (!run.HasEnded() && pieces < 100000) {
      const std::string piece = added.substr(pieces % 3 * 11, 11);
      std::ofstream(bbs.File("GT.LOG"), std::ios::binary | std::ios::app) << piece;
      ++pieces;
      run.ReadUntil("\x01", 5);
    }
    run.ReadUntil("\x01", 10000);  // the rest of the output, up to its end
    EXPECT_EQ(run.Wait(), 0);
    // The whole log takes long enough to read that lines were added while it was read (the
    // end alone, with "lastbit", may be read before the first piece comes).
    if (args[2] == "gtlog") {
      EXPECT_GT(pieces, 0);
    }
    const std::vector<std::string> got = LinesWithout(run.output(), "Grown Postman");
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "line " << i + 1;

    // The next run finds the calls added (whole ones: the last piece may end inside one).
    while (pieces % 3 != 0) {
      std::ofstream(bbs.File("GT.LOG"), std::ios::binary | std::ios::app)
          << added.substr(pieces % 3 * 11, 11);
      ++pieces;
    }
    ASSERT_TRUE(bbs.Read("GT.LOG").starts_with(log));
    const VexaResult next = bbs.Run({"noANSI", "nowork", "lastbit", "gtlog"});
    EXPECT_NE(next.out.find("23/12 18:51  2400 Grown Postman\r\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace vexa::testing
