// VEXA.CNF's write-back on a board where runs overlap: each run's changes and the sysop's hand
// edits survive each other, and runs killed during the write-back leave no temporary file and
// never a partial VEXA.CNF.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BbsDir.h"
#include "platform/FileWrites.h"
#ifndef _WIN32
#include "FileWatch.h"
#endif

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
  EXPECT_EQ(TemporaryFiles(bbs.path()), std::vector<std::string>{});
  const std::string settings = bbs.Read("VEXA.CNF");
  for (const char* line : {"Country = 'By hand'\r\n", "USdate = True\r\n", "PauseTimer = False\r\n",
                           "Pause = 'Enter'\r\n"}) {
    EXPECT_NE(settings.find(line), std::string::npos) << line << " in\n" << settings;
  }
  // The second run's stamp, as it stored it.
  const size_t stamp = afterSecond.find("TimeStamp = ");
  const std::string stampLine = afterSecond.substr(stamp, afterSecond.find("\r\n", stamp) - stamp);
  EXPECT_NE(settings.find(stampLine + "\r\n"), std::string::npos) << settings;

  // The typo of the hand edit stays where the sysop wrote it, the file's last line; the next
  // run shows it to its caller and the sysop, and keeps it there again for the sysop to mend.
  EXPECT_TRUE(settings.ends_with("\r\nTypo line\r\n")) << settings;
  const VexaResult next = RunVexa(second);
  EXPECT_NE(next.out.find("Typo line"), std::string::npos) << next.out;
  EXPECT_NE(next.err.find(" is bad (kept as it is): Typo line\n"), std::string::npos) << next.err;
  EXPECT_TRUE(bbs.Read("VEXA.CNF").ends_with("\r\nTypo line\r\n"));
}

// The write-back watched through inotify, and runs ended by signals: POSIX's.
#ifndef _WIN32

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
    // This run's temporary file: "VEXA.CNF.tmp.<random part>.<its process id>".
    const std::string ending = "." + std::to_string(run.pid());
    const auto temporary = [&ending](const std::string& name) {
      return name.starts_with("VEXA.CNF.tmp.") && name.ends_with(ending);
    };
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

// A run whose words read the BBS's files writes VEXA.CNF back ahead, while those words run. Runs
// signalled while they wait at a pause with that file made: SIGTERM and SIGINT remove it as they
// end, SIGHUP lets the run end and put it in place, SIGKILL leaves it to the next run, which
// removes it. VEXA.CNF is whole, as before or as a run leaves it, after every run.
TEST(SettingsWriteBackTest, AWriteBackWrittenAheadIsRemovedOrPutInPlaceWhateverEndsTheRun) {
  BbsDir bbs;
  bbs.Write("GT.CNF", "LO .\r\n");
  const std::string asRead = "Pause = 'Enter'\r\nNonSysop = 'A'\r\nNonSysop = 'B'\r\n";
  bbs.Write("VEXA.CNF", asRead);
  const std::vector<std::string> words = {"nowork", "gtlog", "pause"};
  const VexaResult plain = RunVexa(bbs.Request(words));
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const std::string flipped = bbs.Read("VEXA.CNF");
  ASSERT_NE(flipped, asRead);
  ASSERT_TRUE(flipped.ends_with("NonSysop = 'B'\r\nNonSysop = 'A'\r\n")) << flipped;

  struct Case {
    int signalNumber;
    bool written;  // the run ends with VEXA.CNF written back
    bool left;     // its temporary file stays after it
  };
  const Case cases[] = {{SIGTERM, false, false},
                        {SIGINT, false, false},
                        {SIGHUP, true, false},
                        {SIGKILL, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signalNumber);
    const std::string before = bbs.Read("VEXA.CNF");
    const std::unique_ptr<VexaProcess> run = bbs.Start(words, true);
    ASSERT_TRUE(run->ReadUntil("Please press", 10000)) << run->output();
    // Its temporary file, written whole while the run waits for the key.
    const std::string ending = "." + std::to_string(run->pid());
    const auto temporary = [&ending](const std::string& name) {
      return name.starts_with("VEXA.CNF.tmp.") && name.ends_with(ending);
    };
    bool made = false;
    for (int tries = 0; tries < 500 && !made; ++tries) {
      const std::vector<std::string> names = TemporaryFiles(bbs.path());
      made = std::any_of(names.begin(), names.end(), temporary);
      if (!made) usleep(10000);
    }
    ASSERT_TRUE(made) << "nothing was written ahead";
    kill(run->pid(), c.signalNumber);
    run->Wait();
    const std::vector<std::string> left = TemporaryFiles(bbs.path());
    EXPECT_EQ(left.size(), c.left ? 1u : 0u);
    const std::string after = bbs.Read("VEXA.CNF");
    if (c.written) {
      EXPECT_NE(after, before);
      EXPECT_EQ(SortedLines(after), SortedLines(before));
    } else {
      EXPECT_EQ(after, before);
    }
  }
  // The next run removes what the killed one left, and writes the file back itself.
  const std::string before = bbs.Read("VEXA.CNF");
  const VexaResult next = RunVexa(bbs.Request(words));
  ASSERT_EQ(next.exitCode, 0) << next.err;
  EXPECT_TRUE(TemporaryFiles(bbs.path()).empty());
  EXPECT_EQ(SortedLines(bbs.Read("VEXA.CNF")), SortedLines(before));
  EXPECT_NE(bbs.Read("VEXA.CNF"), before);
}

// The sysop's mistakes survive the write-back: a misspelt key, a number in words and an
// unquoted text stay as they were, each on its own line, run after run; every run shows them
// to the caller and names them, with their numbers, on standard error; the good lines around
// them still count.
TEST(SettingsWriteBackTest, LinesTheReaderCannotUseStayWhereTheSysopWroteThem) {
  TempDir bbs;
  bbs.Write("GT.CNF", "LO .\r\n");
  const std::string file =
      "BoardName = 'Mine'\r\nPauseWiat = 5\r\nLastN = ten\r\nCountry = Wales\r\n"
      "PauseTimer = False\r\n";
  bbs.Write("VEXA.CNF", file);
  VexaRun run;
  run.args = {"time"};
  run.env = {"GTPATH=" + bbs.path()};
  run.inputPath = "/dev/null";
  std::string afterFirst;
  for (int round = 1; round <= 2; ++round) {
    const VexaResult result = RunVexa(run);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (const char* bad : {"PauseWiat = 5", "LastN = ten", "Country = Wales"}) {
      EXPECT_NE(result.out.find(bad), std::string::npos) << round << ": " << bad;
    }
    const std::string where = "vexa: " + bbs.File("VEXA.CNF") + " line ";
    EXPECT_EQ(result.err, where + "2 is bad (kept as it is): PauseWiat = 5\n" + where +
                              "3 is bad (kept as it is): LastN = ten\n" + where +
                              "4 is bad (kept as it is): Country = Wales\n")
        << round;
    const std::string settings = bbs.Read("VEXA.CNF");
    EXPECT_EQ(settings.find("BoardName = 'Mine'\r\nPauseWiat = 5\r\nLastN = ten\r\n"
                            "Country = Wales\r\nCountry = 'the United Kingdom'\r\n"),
              0u)
        << settings;
    EXPECT_NE(settings.find("PauseTimer = False\r\n"), std::string::npos) << settings;
    if (round == 1) afterFirst = settings;
    EXPECT_EQ(settings, afterFirst) << "the file moves no further";
  }
}

#endif

}  // namespace
}  // namespace vexa::testing
