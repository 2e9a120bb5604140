// VEXA.CNF's write-back on a board where runs overlap: each run's changes and the sysop's hand
// edits survive each other, and runs killed during the write-back leave no temporary file and
// never a partial VEXA.CNF.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BbsDir.h"
#include "FileWatch.h"
#include "platform/Files.h"

namespace vexa::testing {
namespace {

std::vector<std::string> TemporaryFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp.") != std::string::npos) names.push_back(name);
  }
  return names;
}

TEST(SettingsWriteBackTest, OverlappingRunsAndAHandEditKeepEachOthersChanges) {
  BbsDir bbs;
  bbs.Write("GT.CNF", "LO .\r\n");
  bbs.Write("VEXA.CNF", "Country = 'Before'\r\nPause = 'Enter'\r\nPauseTimer = False\r\n");

  // The first run sets USdate and waits at its pause prompt...
  const std::unique_ptr<VexaProcess> firstRun = bbs.Start({"USdate", "pause"}, true);
  VexaProcess& first = *firstRun;
  ASSERT_TRUE(first.ReadUntil("Please press", 10000)) << first.output();

  // ...while a second run stores a stamp and ends...
  const VexaRun second = bbs.Request({"notimer", "stamp"});
  const VexaResult secondResult = RunVexa(second);
  ASSERT_EQ(secondResult.exitCode, 0) << secondResult.err;
  const std::string afterSecond = bbs.Read("VEXA.CNF");
  ASSERT_NE(afterSecond.find("TimeStamp = "), std::string::npos) << afterSecond;

  // ...and the sysop changes Country by hand.
  std::string edited = afterSecond;
  const std::string before = "Country = 'Before'";
  ASSERT_NE(edited.find(before), std::string::npos) << edited;
  edited.replace(edited.find(before), before.size(), "Country = 'By hand'");
  bbs.Write("VEXA.CNF", edited + "Typo line\r\n");

  first.Type("\r");
  EXPECT_EQ(first.Wait(), 0);
  const std::string settings = bbs.Read("VEXA.CNF");
  for (const char* line : {"Country = 'By hand'\r\n", "USdate = True\r\n", "PauseTimer = False\r\n",
                           "Pause = 'Enter'\r\n"}) {
    EXPECT_NE(settings.find(line), std::string::npos) << line << " in\n" << settings;
  }
  // The second run's stamp, as it stored it.
  const size_t stamp = afterSecond.find("TimeStamp = ");
  const std::string stampLine = afterSecond.substr(stamp, afterSecond.find("\r\n", stamp) - stamp);
  EXPECT_NE(settings.find(stampLine + "\r\n"), std::string::npos) << settings;

  // The typo of the hand edit was not the first run's to show: it stays for the next run, which
  // shows it to its caller and then drops it.
  EXPECT_NE(settings.find("\r\nTypo line\r\n"), std::string::npos) << settings;
  const VexaResult next = RunVexa(second);
  EXPECT_NE(next.out.find("Typo line"), std::string::npos) << next.out;
  EXPECT_EQ(bbs.Read("VEXA.CNF").find("Typo line"), std::string::npos);
}

// A run at its write-back waits while another holds the lock, and then writes over the file as
// that other left it.
TEST(SettingsWriteBackTest, TheWriteBackWaitsForTheLockAndReadsTheFileAfterIt) {
  BbsDir bbs;
  bbs.Write("GT.CNF", "LO .\r\n");
  bbs.Write("VEXA.CNF", "Country = 'Before'\r\n");
  platform::FileLock held;
  ASSERT_FALSE(held.Acquire(platform::PathMap(), bbs.File("VEXA.CNF"), 0));
  FileWatch watch(bbs.path(), IN_OPEN);
  ASSERT_TRUE(watch.watching());

  const std::unique_ptr<VexaProcess> run = bbs.Start({"USdate"});
  // The run opens the lock file when its write-back begins.
  ASSERT_TRUE(watch.WaitFor("VEXA.CNF.lock", 10000)) << "the run never came to its write-back";
  // While it waits, the holder of the lock rewrites the file.
  bbs.Write("VEXA.CNF", "Country = 'Meanwhile'\r\n");
  EXPECT_FALSE(run->HasEnded());
  held.Release();
  EXPECT_EQ(run->Wait(), 0);
  const std::string settings = bbs.Read("VEXA.CNF");
  EXPECT_NE(settings.find("Country = 'Meanwhile'\r\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("USdate = True\r\n"), std::string::npos) << settings;
}

// Runs are signalled the moment their temporary file appears (the write-back is under way):
// SIGKILL leaves it, which the next run removes under the lock; SIGTERM, SIGINT and SIGHUP
// never leave it. VEXA.CNF is whole after every run.
TEST(SettingsWriteBackTest, KilledRunsLeaveNoTemporaryFileAndAWholeFile) {
  BbsDir bbs;
  bbs.Write("GT.CNF", "LO .\r\n");
  // A file large enough that its write-back takes a while.
  std::string defines;
  for (int i = 0; i < 3000; ++i) {
    defines += "Define d" + std::to_string(i) + " = 'LF LF LF LF LF LF LF LF LF LF LF LF'\r\n";
  }
  bbs.Write("VEXA.CNF", "LastN = 7\r\n" + defines);
  const VexaRun settle = bbs.Request({"LF"});
  ASSERT_EQ(RunVexa(settle).exitCode, 0);
  const std::vector<std::string> whole = SortedLines(bbs.Read("VEXA.CNF"));
  ASSERT_EQ(whole.size(), 3021u);

  FileWatch watch(bbs.path(), IN_CREATE);
  ASSERT_TRUE(watch.watching());
  const int signals[] = {SIGKILL, SIGTERM, SIGINT, SIGHUP};
  int staleLeft = 0;
  for (int i = 0; i < 240; ++i) {
    const int signalNumber = signals[i % 4];
    VexaProcess run({"LF"}, bbs.Env(), bbs.path(), false);
    const std::string temporary = "VEXA.CNF.tmp." + std::to_string(run.pid());
    if (watch.WaitFor(temporary, 20000, [&run] { return !run.HasEnded(); })) {
      kill(run.pid(), signalNumber);
    }
    run.Wait();
    const std::vector<std::string> left = TemporaryFiles(bbs.path());
    if (signalNumber == SIGKILL) {
      // At most its own: the stale one of an earlier kill went under this run's lock.
      EXPECT_LE(left.size(), 1u) << i;
      staleLeft += static_cast<int>(left.size());
    } else {
      EXPECT_TRUE(left.empty()) << i << ": " << left.size() << " left";
    }
    ASSERT_EQ(SortedLines(bbs.Read("VEXA.CNF")), whole) << i;
  }
  // The kills did land inside write-backs, so the stale files were there to be removed.
  EXPECT_GT(staleLeft, 0);
  ASSERT_EQ(RunVexa(settle).exitCode, 0);
  EXPECT_TRUE(TemporaryFiles(bbs.path()).empty());
  EXPECT_EQ(SortedLines(bbs.Read("VEXA.CNF")), whole);
}

}  // namespace
}  // namespace vexa::testing
