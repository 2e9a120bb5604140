// A caller who stops reading: the line stays up but takes no more bytes. On the caller's line (a
// socket always; a pipe or terminal in door mode) a write that makes no progress for
// VEXA_LINE_TIMEOUT seconds counts as the line dropped, and the run ends as after a hang-up: the
// settings are written back and the exit code is the level. A sysop's pipe into a pager that
// pauses is waited for, however long.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "BbsDir.h"

namespace vexa::testing {
namespace {

enum class Line { kSocket, kPipe, kTerminal };

struct StalledResult {
  bool timedOut = false;
  int exitCode = -1;
  std::string out;  // what was read after the wait, up to the end of the line
};

// Gives the line to vexa as standard output and reads nothing from it for `quietMs`; then, when
// `drainAfter` is set, reads it to its end. Standard input is a pipe kept open and silent, so
// the caller is on line all along.
StalledResult RunOnUnreadLine(const BbsDir& bbs, const std::vector<std::string>& args, Line line,
                              int quietMs, bool drainAfter) {
  int ends[2] = {-1, -1};
  if (line == Line::kSocket) {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return {};
    const int small = 4096;
    setsockopt(ends[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  } else if (line == Line::kPipe) {
    int p[2];
    if (pipe(p) != 0) return {};
    fcntl(p[1], F_SETPIPE_SZ, 4096);
    ends[0] = p[0];
    ends[1] = p[1];
  } else {
    if (openpty(&ends[0], &ends[1], nullptr, nullptr, nullptr) != 0) return {};
  }
  int input[2];
  if (pipe(input) != 0) return {};
  std::vector<std::string> env = bbs.Env();
  env.insert(env.begin(), {"PATH=/usr/bin:/bin", "VEXA_CONSOLE=", "VEXA_LINE_TIMEOUT=1"});
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(input[0], 0);
    dup2(ends[1], 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    for (int fd : {input[0], input[1], ends[0], ends[1], null}) close(fd);
    if (chdir(bbs.path().c_str()) != 0) _exit(126);
    ExecVexa(args, env);
  }
  close(input[0]);
  close(ends[1]);
  StalledResult result;
  const auto start = std::chrono::steady_clock::now();
  const auto since = [&start] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
  };
  int status = 0;
  bool exited = false;
  while (!exited && since() < quietMs) {
    exited = waitpid(pid, &status, WNOHANG) == pid;
    if (!exited) usleep(20000);
  }
  if (drainAfter && !exited) {
    char buffer[4096];
    for (;;) {
      pollfd entry{ends[0], POLLIN, 0};
      if (poll(&entry, 1, 10000) <= 0) break;
      const ssize_t n = read(ends[0], buffer, sizeof buffer);
      if (n <= 0) break;
      result.out.append(buffer, static_cast<size_t>(n));
    }
  }
  while (!exited && since() < quietMs + 15000) {
    exited = waitpid(pid, &status, WNOHANG) == pid;
    if (!exited) usleep(20000);
  }
  if (!exited) {
    result.timedOut = true;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ForgetFakeTime(pid);
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  close(input[1]);
  close(ends[0]);
  return result;
}

// A call log long enough that its visitor list fills any of the lines' buffers many times.
std::string LongCallLog() {
  std::string log = "LOG STARTED: 12-01-26 00:00\r\n";
  for (int i = 0; i < 3000; ++i) {
    log +=
        "12-22 10:00 ANSWER 2400 Jane Caller\r\n12-22 10:00 PASSWORD:\r\n"
        "12-22 10:05 DISCONNECT 0:05:00\r\n";
  }
  return log;
}

TEST(StuckCallerTest, ALineThatTakesNothingIsDroppedAPagerIsWaitedFor) {
  VEXA_SKIP_WITHOUT_FAKETIME();
  const struct {
    const char* what;
    Line line;
    bool door;
    bool dropped;
  } cases[] = {
      {"a socket", Line::kSocket, false, true},
      {"a door's pipe", Line::kPipe, true, true},
      {"a door's terminal", Line::kTerminal, true, true},
      {"a sysop's pipe into a pager", Line::kPipe, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BbsDir bbs;
    bbs.CopyDemo();
    bbs.FixDay("2026-12-23 18:50:00");
    bbs.Write("GT.LOG", LongCallLog());
    // USdate is stored by the write-back; the time after gtlog shows whether the run went on.
    std::vector<std::string> args = {"noANSI", "nowork", "USdate", "gtlog", "time"};
    if (c.door) args.insert(args.begin(), "door");
    const StalledResult result = RunOnUnreadLine(bbs, args, c.line, 2500, !c.dropped);
    ASSERT_FALSE(result.timedOut) << "the run never ended";
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(bbs.Read("VEXA.CNF").find("USdate = True\r\n"), std::string::npos);
    if (!c.dropped) {
      // The whole report came, the last visitor and the time line after it included.
      EXPECT_NE(result.out.find("Jane Caller"), std::string::npos);
      EXPECT_NE(result.out.find("on Wednesday, 23rd December 2026"), std::string::npos)
          << result.out.substr(result.out.size() > 300 ? result.out.size() - 300 : 0);
    }
  }
}

// A limit that is no whole number of seconds is said to the sysop in one line of vexa's own, and
// the run goes on with the three minutes.
TEST(StuckCallerTest, ARefusedLimitIsSaidToTheSysopAndTheRunGoesOn) {
  BbsDir bbs;
  bbs.CopyDemo();
  bbs.AddEnv("VEXA_LINE_TIMEOUT=2m");
  const VexaResult result = bbs.Run({"noANSI", "LF"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "vexa: VEXA_LINE_TIMEOUT=2m is not a number of seconds: 180 is used\n");
}

}  // namespace
}  // namespace vexa::testing
