// vexa killed outright (SIGKILL) at random moments of runs that write: VEXA.CNF with its
// repeatable entries, a GT.LOG tag line, DOOR.SYS, a message to the sysop, a user record. After
// every run each file is either as it was before the run or as a run that was not killed leaves
// it, never anything in between; a temporary file left by a kill belongs to the killed run and
// is gone once later runs have written the same file.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FaultBbs.h"
#include "UserRecord.h"
#include "e2e/FileWatch.h"
#include "e2e/VexaProcess.h"

namespace vexa::testing {
namespace {

struct Kind {
  const char* what;
  std::vector<std::string> args;
  std::string input;
};

const Kind kKinds[] = {
    {"settings and a tag line", {"noANSI", "nowork", "USdate", "stamp", "entered", "messages"}, ""},
    {"DOOR.SYS", {"door", "door.sys"}, ""},
    {"a message to the sysop", {"noANSI", "verify"}, "111111111\r\r"},
    {"a password change in USER.CTL", {"noANSI", "change"}, ""},  // the keys: PasswordKeys
};
constexpr int kKindCount = 4;

// The demo caller's password now, and the keys that change it to the other of two.
std::string PasswordKeys(const FaultBbs& bbs) {
  const std::string users = bbs.Read("USER.CTL");
  using namespace user_ctl;
  std::string password = users.substr(2 * kRecordSize + kPasswordAt, kPasswordWidth);
  password.resize(password.find('\0'));
  const std::string next = password == "HUNTER22" ? "SECRET9" : "HUNTER22";
  return password + "\r" + next + "\r" + next + "\r";
}

// Settings that every run of the first kind changes, with Define entries whose order each
// write-back flips, so a file written half way would show.
std::string BaseSettings(int round) {
  std::string settings =
      "Country = 'Round " + std::to_string(round) +
      "'\r\nPause = 'Enter'\r\nVerifyOdds = 1\r\nVerifyTries = 1\r\nStamp weekly = 'Weekly'\r\n";
  for (int i = 0; i < 60; ++i) {
    settings += "Define d" + std::to_string(i) + " = 'time created time created'\r\n";
  }
  return settings;
}

// The files of a BBS without the lock files, which stay by design, and temporary files, which
// are looked at on their own.
std::map<std::string, std::string> DataFiles(const std::string& dir) {
  std::map<std::string, std::string> files = FilesUnder(dir);
  for (auto it = files.begin(); it != files.end();) {
    const bool skip = it->first.ends_with(".lock") || it->first.find(".tmp.") != std::string::npos;
    it = skip ? files.erase(it) : std::next(it);
  }
  return files;
}

// Starts the run in the BBS directory and returns once it has opened its first file there (the
// program is then under way, past the start-up of the libraries preloaded into it).
std::unique_ptr<VexaProcess> StartAndWaitForAnOpen(const FaultBbs& bbs, const Kind& kind,
                                                   const std::string& keys) {
  FileWatch watch(bbs.path(), IN_OPEN);
  EXPECT_TRUE(watch.watching());
  auto run = bbs.Start(kind.args, true);
  run->Type(keys);
  run->CloseInput();
  EXPECT_TRUE(watch.WaitFor("", 10000)) << "the run opened no file";
  return run;
}

TEST(KillTest, EveryFileIsAsBeforeOrAsAfterAndNoTemporaryFileStays) {
  VEXA_SKIP_WITHOUT_FAKETIME();
  TempDir top;
  const FaultBbs bbs(top.File("bbs"));
  const FaultBbs oracle(top.File("oracle"));
  // The board's call log is there already (a kill between creating a missing one and its first
  // write leaves it empty, which reads as a log of no calls).
  bbs.Write("GT.LOG", "12-22 10:00   Jane Caller from Demoland\r\n");
  // The sanitizer build runs several times slower: fewer rounds keep its cost near the other's.
#ifdef VEXA_SANITIZER_RUNTIME
  const int rounds = 100;
#else
  const int rounds = 300;
#endif
  std::mt19937 random(12);
  int killed = 0, changedAndKilled = 0, mixed = 0;
  for (int round = 0; round < rounds; ++round) {
    const Kind& kind = kKinds[round % kKindCount];
    SCOPED_TRACE(std::string(kind.what) + ", round " + std::to_string(round));
    if (round % kKindCount == 0) bbs.Write("VEXA.CNF", BaseSettings(round));
    if (round % kKindCount == 1) {
      bbs.Write("DOOR.SYS", "older door file " + std::to_string(round) + "\r\n");
    }
    const std::string keys = round % kKindCount == 3 ? PasswordKeys(bbs) : kind.input;
    const std::map<std::string, std::string> before = DataFiles(bbs.path());

    // What the run leaves when it is not killed: the same run on a copy of the same files.
    std::filesystem::remove_all(oracle.path());
    std::filesystem::copy(bbs.path(), oracle.path(), std::filesystem::copy_options::recursive);
    for (const std::string& name : TemporaryFilesUnder(oracle.path())) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(oracle.path())) {
        if (entry.path().filename() == name) std::filesystem::remove(entry.path());
      }
    }
    const std::unique_ptr<VexaProcess> whole = StartAndWaitForAnOpen(oracle, kind, keys);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(whole->Wait(), 0);
    const auto took = std::chrono::steady_clock::now() - started;
    const std::map<std::string, std::string> after = DataFiles(oracle.path());
    ASSERT_NE(after, before) << "the run changed nothing";

    // The same run here, killed at a random moment of the time the whole run took from its
    // first opening of a file on.
    const std::unique_ptr<VexaProcess> killedRun = StartAndWaitForAnOpen(bbs, kind, keys);
    VexaProcess& run = *killedRun;
    // (Three quarters of it: a second run is often quicker than the first.)
    const auto waitNs = std::uniform_int_distribution<int64_t>(
        0, std::chrono::duration_cast<std::chrono::nanoseconds>(took).count() * 3 / 4)(random);
    const timespec wait{0, static_cast<long>(waitNs % 1000000000)};
    nanosleep(&wait, nullptr);
    kill(run.pid(), SIGKILL);
    run.Wait();
    ForgetFakeTime(run.pid());
    const bool wasKilled = run.endSignal() == SIGKILL;
    killed += wasKilled;

    const std::map<std::string, std::string> now = DataFiles(bbs.path());
    int asBefore = 0, asAfter = 0;
    for (const auto& [name, bytes] : now) {
      const auto old = before.find(name);
      const auto made = after.find(name);
      const bool isOld = old != before.end() && old->second == bytes;
      const bool isNew = made != after.end() && made->second == bytes;
      EXPECT_TRUE(isOld || isNew) << name << " is neither as before nor as after (" << bytes.size()
                                  << " bytes)";
      if (isOld && !isNew) ++asBefore;
      if (isNew && !isOld) ++asAfter;
    }
    for (const auto& [name, bytes] : before) {
      EXPECT_TRUE(now.contains(name) || !after.contains(name)) << name << " is gone";
    }
    if (wasKilled && asAfter > 0) ++changedAndKilled;
    if (asAfter > 0 && asBefore > 0) ++mixed;
    if (!wasKilled) {
      ASSERT_TRUE(now == after) << "a whole run left other files";
    }

    // A temporary file left here is a killed run's; a run that ended removed every one of the
    // files it wrote (VEXA.CNF by every run, DOOR.SYS by the second kind).
    for (const std::string& name : TemporaryFilesUnder(bbs.path())) {
      const pid_t owner = std::stoi(name.substr(name.rfind('.') + 1));
      EXPECT_TRUE(kill(owner, 0) != 0 && errno == ESRCH) << name << " of a live process";
      if (!wasKilled) {
        EXPECT_FALSE(name.starts_with("VEXA.CNF.")) << name << " stayed after a whole run";
        EXPECT_FALSE(round % kKindCount == 1 && name.starts_with("DOOR.SYS."))
            << name << " stayed after a whole run";
      }
    }
    if (::testing::Test::HasFailure()) return;
  }
  // The kills did land inside runs, some of them after a file was written.
  EXPECT_GT(killed, rounds / 10);
  EXPECT_GT(changedAndKilled, 0);
  std::cout << killed << " of " << rounds << " runs killed, " << changedAndKilled
            << " of them after writing, " << mixed << " between two files\n";

  // Whole runs of every kind afterwards work, and leave no temporary file.
  bbs.Write("VEXA.CNF", BaseSettings(rounds));
  for (const Kind& kind : kKinds) {
    const VexaResult result =
        bbs.Run(kind.args, &kind == &kKinds[3] ? PasswordKeys(bbs) : kind.input);
    EXPECT_EQ(result.exitCode, 0) << kind.what << ": " << result.err;
  }
  const std::vector<std::string> left = TemporaryFilesUnder(bbs.path());
  EXPECT_TRUE(left.empty()) << left.size() << " left, first " << left.front();
}

}  // namespace
}  // namespace vexa::testing

namespace vexa::testing {
namespace {

// The temporary files that runs killed outright leave beside VEXA.CNF, DOOR.SYS and a message's
// text file go with the next run that writes the same file; those of live processes stay.
TEST(KillTest, TheNextRunRemovesTheTemporaryFilesOfDeadRuns) {
  VEXA_SKIP_WITHOUT_FAKETIME();
  TempDir top;
  const FaultBbs bbs(top.File("bbs"));
  bbs.Write("VEXA.CNF", bbs.Read("VEXA.CNF") + "VerifyOdds = 1\r\nVerifyTries = 1\r\n");
  // A process id that is surely dead (a child that has ended), and one that is alive.
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const pid_t alive = fork();
  if (alive == 0) {
    pause();
    _exit(0);
  }
  const std::vector<std::string> files = {"VEXA.CNF", "DOOR.SYS", "MSGS/GTMSGS/00003.MSG"};
  for (const std::string& file : files) {
    bbs.Write(file + ".tmp." + std::to_string(dead), "half");
    bbs.Write(file + ".tmp." + std::to_string(alive), "being written");
  }
  const VexaResult result = bbs.Run({"noANSI", "stamp", "verify", "door.sys"}, "111111111\r\r");
  kill(alive, SIGKILL);
  waitpid(alive, nullptr, 0);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_TRUE(std::filesystem::exists(bbs.File("MSGS/GTMSGS/00003.MSG")));
  for (const std::string& file : files) {
    EXPECT_FALSE(std::filesystem::exists(bbs.File(file + ".tmp." + std::to_string(dead)))) << file;
    EXPECT_TRUE(std::filesystem::exists(bbs.File(file + ".tmp." + std::to_string(alive)))) << file;
  }
}

}  // namespace
}  // namespace vexa::testing
