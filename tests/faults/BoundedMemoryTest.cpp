// Memory on large logs: "gtlog" with "lastn" and the log totals, and "netlog" with its summary,
// peak at about the same resident size on a log eight times as large, so a log that grows for
// years never makes the program grow with it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "FaultBbs.h"

namespace vexa::testing {
namespace {

// The peak resident size in KB of one run, from the kernel's count for that process alone, and
// its exit code.
std::pair<long, int> PeakOfRun(const FaultBbs& bbs, const std::vector<std::string>& args) {
  std::vector<std::string> env = bbs.Env();
  env.insert(env.begin(), {"PATH=/usr/bin:/bin", "VEXA_CONSOLE="});
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(bbs.path().c_str()) != 0) _exit(126);
    ExecVexa(args, env);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return {usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// A call log of about `bytes` bytes: a day of calls by the demo's callers, over and over.
void WriteCallLog(const std::string& path, size_t bytes) {
  std::string day;
  for (int i = 0; i < 40; ++i) {
    const std::string when = "12-" + std::string(i < 20 ? "22" : "23") + " 1" +
                             std::to_string(i % 10) + ":" + std::to_string(10 + i);
    day += when + " ANSWER 2400 Jane Caller\r\n" + when + " PASSWORD:\r\n" + when + " DL TX: GAME" +
           std::to_string(i) + ".ZIP\r\n" + when + "   ; VEXA Msg\r\n" + when +
           " DISCONNECT 0:05:00\r\n" + when + " CRASH 2:250/1 9600\r\n";
  }
  std::ofstream out(path, std::ios::binary);
  out << "LOG STARTED: 12-01\r\n";
  for (size_t written = 0; written < bytes; written += day.size()) out << day;
}

// A mail session log of about `bytes` bytes: the demo's sessions, over and over.
void WriteSessionLog(const FaultBbs& bbs, size_t bytes) {
  const std::string sessions = bbs.Read("GTNET.LOG");
  // An empty log would never add up to the size asked for.
  ASSERT_FALSE(sessions.empty()) << "the demo BBS has no GTNET.LOG to repeat";
  std::ofstream out(bbs.File("GTNET.LOG"), std::ios::binary);
  for (size_t written = 0; written < bytes; written += sessions.size()) out << sessions;
}

TEST(BoundedMemoryTest, PeakMemoryDoesNotGrowWithTheLog) {
  VEXA_SKIP_WITHOUT_FAKETIME();
#ifdef VEXA_SANITIZER_RUNTIME
  // Freed memory is held back by the sanitizer (its quarantine), so sizes say nothing there.
  GTEST_SKIP() << "peak memory is not measured in the sanitizer build";
#endif
  const size_t small = 8u << 20;
  const size_t large = 8 * small;
  const struct {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"gtlog", {"noANSI", "nowork", "lastn", "logtots", "names", "extra", "gtlog"}},
      {"netlog", {"noANSI", "nowork", "nettots", "netlog"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    long peak[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      TempDir top;
      const FaultBbs bbs(top.File("bbs"));
      const size_t size = i == 0 ? small : large;
      WriteCallLog(bbs.File("GT.LOG"), size);
      WriteSessionLog(bbs, size);
      ASSERT_FALSE(HasFatalFailure());
      const auto [kb, code] = PeakOfRun(bbs, c.args);
      ASSERT_EQ(code, 0);
      peak[i] = kb;
    }
    // The large log was read (eight times the bytes) in memory that did not grow with it: a
    // larger log is read by more threads (up to a fixed number), each with its own buffer and
    // a ring of LastN calls, which the allowance covers. (A list of every call, without
    // "lastn", grows by some 70 MB here.)
    EXPECT_LE(peak[1], peak[0] * 5 / 4 + 16384) << peak[0] << " KB on " << (small >> 20) << " MB, "
                                                << peak[1] << " KB on " << (large >> 20) << " MB";
  }
}

}  // namespace
}  // namespace vexa::testing
