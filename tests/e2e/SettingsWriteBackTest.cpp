// VEXA.CNF's write-back on a board where runs overlap: each run's changes and the sysop's hand
// edits survive each other, and runs killed during the write-back leave no temporary file and
// never a partial VEXA.CNF.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "RunVexa.h"
#include "VexaProcess.h"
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
  TempDir bbs;
  bbs.Write("GT.CNF", "LO .\r\n");
  bbs.Write("VEXA.CNF", "Country = 'Before'\r\nPause = 'Enter'\r\nPauseTimer = False\r\n");
  const std::vector<std::string> env = {"GTPATH=" + bbs.path()};

  // The first run sets USdate and waits at its pause prompt...
  VexaProcess first({"USdate", "pause"}, env, bbs.path(), true);
  ASSERT_TRUE(first.ReadUntil("Please press", 10000)) << first.output();

  // ...while a second run stores a stamp and ends...
  VexaRun second;
  second.args = {"notimer", "stamp"};
  second.env = env;
  second.workDir = bbs.path();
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
  TempDir bbs;
  bbs.Write("GT.CNF", "LO .\r\n");
  bbs.Write("VEXA.CNF", "Country = 'Before'\r\n");
  platform::FileLock held;
  ASSERT_FALSE(held.Acquire(platform::PathMap(), bbs.File("VEXA.CNF"), 0));
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, bbs.path().c_str(), IN_OPEN), 0);

  VexaProcess run({"USdate"}, {"GTPATH=" + bbs.path()}, bbs.path(), false);
  // The run opens the lock file when its write-back begins.
  bool opened = false;
  while (!opened) {
    pollfd p{watch, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 10000), 0) << "the run never came to its write-back";
    alignas(inotify_event) char buffer[4096];
    const ssize_t n = read(watch, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      opened = opened || (event->len > 0 && std::string(event->name) == "VEXA.CNF.lock");
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  close(watch);
  // While it waits, the holder of the lock rewrites the file.
  bbs.Write("VEXA.CNF", "Country = 'Meanwhile'\r\n");
  EXPECT_FALSE(run.HasEnded());
  held.Release();
  EXPECT_EQ(run.Wait(), 0);
  const std::string settings = bbs.Read("VEXA.CNF");
  EXPECT_NE(settings.find("Country = 'Meanwhile'\r\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("USdate = True\r\n"), std::string::npos) << settings;
}

// Runs are signalled the moment their temporary file appears (the write-back is under way):
// SIGKILL leaves it, which the next run removes under the lock; SIGTERM, SIGINT and SIGHUP
// never leave it. VEXA.CNF is whole after every run.
TEST(SettingsWriteBackTest, KilledRunsLeaveNoTemporaryFileAndAWholeFile) {
  TempDir bbs;
  bbs.Write("GT.CNF", "LO .\r\n");
  // A file large enough that its write-back takes a while.
  std::string defines;
  for (int i = 0; i < 3000; ++i) {
    defines += "Define d" + std::to_string(i) + " = 'LF LF LF LF LF LF LF LF LF LF LF LF'\r\n";
  }
  bbs.Write("VEXA.CNF", "LastN = 7\r\n" + defines);
  const std::vector<std::string> env = {"GTPATH=" + bbs.path()};
  VexaRun settle;
  settle.args = {"LF"};
  settle.env = env;
  settle.workDir = bbs.path();
  ASSERT_EQ(RunVexa(settle).exitCode, 0);
  const std::vector<std::string> whole = SortedLines(bbs.Read("VEXA.CNF"));
  ASSERT_EQ(whole.size(), 3021u);

  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, bbs.path().c_str(), IN_CREATE), 0);
  const int signals[] = {SIGKILL, SIGTERM, SIGINT, SIGHUP};
  int staleLeft = 0;
  for (int i = 0; i < 240; ++i) {
    const int signalNumber = signals[i % 4];
    VexaProcess run({"LF"}, env, bbs.path(), false);
    const std::string temporary = "VEXA.CNF.tmp." + std::to_string(run.pid());
    bool signalled = false;
    while (!signalled && !run.HasEnded()) {
      pollfd p{watch, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      alignas(inotify_event) char buffer[4096];
      const ssize_t n = read(watch, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && temporary == event->name) {
          kill(run.pid(), signalNumber);
          signalled = true;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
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
  close(watch);
  // The kills did land inside write-backs, so the stale files were there to be removed.
  EXPECT_GT(staleLeft, 0);
  ASSERT_EQ(RunVexa(settle).exitCode, 0);
  EXPECT_TRUE(TemporaryFiles(bbs.path()).empty());
  EXPECT_EQ(SortedLines(bbs.Read("VEXA.CNF")), whole);
}

}  // namespace
}  // namespace vexa::testing
