// The real platform in a child process, on a pseudo-terminal and on pipes: raw mode for the run
// and restored on every way out, keys read and decoded, a dropped line ending the input.
#include "platform/PosixPlatform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace vexa::platform {
namespace {

bool IsRaw(int fd) {
  struct termios mode;
  return tcgetattr(fd, &mode) == 0 && (mode.c_lflag & (ICANON | ECHO | ISIG)) == 0 &&
         (mode.c_oflag & OPOST) == 0;
}

bool IsCooked(int fd) {
  struct termios mode;
  return tcgetattr(fd, &mode) == 0 && (mode.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO) &&
         (mode.c_oflag & OPOST) != 0;
}

// Runs body in a child whose standard input and output are the given descriptors; returns the
// wait status. The child's exit code tells which of its checks failed (0: none).
int RunChild(int input, int output, const std::function<int()>& body,
             const std::function<void(pid_t)>& parent = {}) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(10);  // a hang fails the test instead of stopping it
    dup2(input, 0);
    dup2(output, 1);
    setenv("VEXA_CONSOLE", "", 1);
    _exit(body());
  }
  if (parent) parent(pid);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_TRUE(IsCooked(slave));
  }
  void TearDown() override {
    close(master);
    close(slave);
  }
  int master = -1;
  int slave = -1;
};

TEST_F(PtyTest, RawForTheRunRestoredAtTheEnd) {
  const int status = RunChild(slave, slave, [] {
    std::unique_ptr<Platform> host = MakePosixPlatform();
    if (!IsRaw(0)) return 1;
    host.reset();
    return IsCooked(0) ? 0 : 2;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(IsCooked(slave));
}

TEST_F(PtyTest, RestoredWhenTheProcessExitsWithoutCleanUp) {
  const int status = RunChild(slave, slave, [] {
    // Never destroyed (a plain pointer that stays reachable): atexit must still restore.
    static Platform* host = MakePosixPlatform().release();
    if (host == nullptr || !IsRaw(0)) return 1;
    exit(0);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(IsCooked(slave));
}

TEST_F(PtyTest, EndingSignalsRestoreAndKill) {
  // The signals that end the run, an abort and a quit among them: the terminal is put back and
  // the process still dies of the signal.
  for (int signal : {SIGTERM, SIGINT, SIGQUIT, SIGABRT, SIGALRM, SIGUSR1}) {
    const int status = RunChild(slave, slave, [signal] {
      const struct rlimit noCore = {0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      ::signal(signal, SIG_DFL);  // as a process started normally has it
      std::unique_ptr<Platform> host = MakePosixPlatform();
      if (!IsRaw(0)) return 1;
      raise(signal);
      return 2;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << signal;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(IsCooked(slave)) << signal;
  }
}

TEST_F(PtyTest, SignalsIgnoredAtStartStayIgnored) {
  // Started by nohup or as a background job: the hang-up and the interrupt are ignored, and the
  // run goes on in raw mode as if they had not come.
  const int status = RunChild(slave, slave, [] {
    signal(SIGHUP, SIG_IGN);
    signal(SIGINT, SIG_IGN);
    std::unique_ptr<Platform> host = MakePosixPlatform();
    raise(SIGINT);
    raise(SIGHUP);
    if (!IsRaw(0)) return 1;
    if (host->RemoteInputEnded()) return 2;
    host.reset();
    return IsCooked(0) ? 0 : 3;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PtyTest, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  bool cookedWhileStopped = false;
  bool rawAgain = false;
  const int status = RunChild(
      slave, slave,
      [] {
        std::unique_ptr<Platform> host = MakePosixPlatform();
        if (!IsRaw(0)) return 1;
        for (int i = 0; i < 50; ++i) host->WaitForKeys(100);  // stopped and continued meanwhile
        return 0;
      },
      [&](pid_t pid) {
        usleep(200 * 1000);
        kill(pid, SIGTSTP);
        int stopped = 0;
        waitpid(pid, &stopped, WUNTRACED);
        cookedWhileStopped = WIFSTOPPED(stopped) && IsCooked(slave);
        kill(pid, SIGCONT);
        for (int i = 0; i < 50 && !rawAgain; ++i) {
          usleep(20 * 1000);
          rawAgain = IsRaw(slave);
        }
        kill(pid, SIGTERM);
      });
  EXPECT_TRUE(cookedWhileStopped);
  EXPECT_TRUE(rawAgain);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(IsCooked(slave));
}

TEST_F(PtyTest, HangUpEndsTheInputAndWakesTheWait) {
  const int status = RunChild(slave, slave, [] {
    std::unique_ptr<Platform> host = MakePosixPlatform();
    if (!IsRaw(0) || host->RemoteInputEnded()) return 1;
    const pid_t self = getpid();
    if (fork() == 0) {
      usleep(100 * 1000);
      kill(self, SIGHUP);
      _exit(0);
    }
    host->WaitForKeys(-1);  // must return once the hang-up comes
    if (!host->RemoteInputEnded()) return 2;
    if (!IsCooked(0)) return 3;
    host->WaitForKeys(-1);  // and every later wait ends at once
    return host->ReadRemoteKey() == kNoKey ? 0 : 4;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(IsCooked(slave));
}

TEST_F(PtyTest, KeysDecodedFromTheTerminal) {
  int toChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  const int status = RunChild(
      slave, slave,
      [&] {
        std::unique_ptr<Platform> host = MakePosixPlatform();
        const char ready = 'r';
        if (write(toChild[1], &ready, 1) != 1) return 9;
        const std::vector<int> expected = {'a', ExtendedKey(72), 8, 27};
        std::vector<int> keys;
        while (keys.size() < expected.size() && !host->RemoteInputEnded()) {
          host->WaitForKeys(-1);
          while (host->RemoteInputReady()) keys.push_back(host->ReadRemoteKey());
        }
        return keys == expected ? 0 : 1;
      },
      [&](pid_t) {
        char ready;
        ASSERT_EQ(read(toChild[0], &ready, 1), 1);
        // The escape alone comes last: it is the Escape key once nothing follows it.
        ASSERT_EQ(write(master, "a\x1b[A\x7f", 5), 5);
        usleep(20 * 1000);
        ASSERT_EQ(write(master, "\x1b", 1), 1);
      });
  close(toChild[0]);
  close(toChild[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Reads what the child wrote to the terminal until the child is done.
std::string DrainUntilExit(int master, pid_t pid, int& status) {
  std::string got;
  for (;;) {
    struct pollfd entry {
      master, POLLIN, 0
    };
    if (poll(&entry, 1, 50) > 0 && (entry.revents & POLLIN)) {
      char block[256];
      const ssize_t n = read(master, block, sizeof block);
      if (n > 0) got.append(block, static_cast<size_t>(n));
      continue;
    }
    if (waitpid(pid, &status, WNOHANG) == pid) return got;
  }
}

TEST_F(PtyTest, CallerLineShownAsUtf8OnlyOnAUtf8Terminal) {
  struct Case {
    const char* locale;
    std::string shown;
  };
  const Case cases[] = {
      {"C.UTF-8", "\x1b[1;37m\u2502\u00c7\u2666\r\n"},
      {"C", "\x1b[1;37m\xb3\x80\x04\r\n"},
  };
  for (const Case& c : cases) {
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(10);
      dup2(slave, 0);
      dup2(slave, 1);
      setenv("VEXA_CONSOLE", "", 1);
      unsetenv("LC_ALL");
      unsetenv("LC_CTYPE");
      setenv("LANG", c.locale, 1);
      std::unique_ptr<Platform> host = MakePosixPlatform();
      host->WriteOutput("\x1b[1;37m\xb3\x80\x04\r\n");
      host->FlushOutput();
      _exit(0);
    }
    int status = 0;
    const std::string shown = DrainUntilExit(master, pid, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(shown, c.shown) << c.locale;
  }
}

TEST_F(PtyTest, LocalScreenAndKeyboardOnATerminal) {
  const std::string console = ptsname(master);
  int input[2], ready[2];
  ASSERT_EQ(pipe(input), 0);  // the caller's line stays open and quiet
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(10);
    dup2(input[0], 0);
    setenv("VEXA_CONSOLE", console.c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    std::unique_ptr<Platform> host = MakePosixPlatform();
    const int local = open(console.c_str(), O_RDWR | O_NOCTTY);
    // The keyboard is taken when first asked for, as door mode does.
    if (!host->HasLocalScreen() || IsRaw(local) || !host->HasLocalKeyboard() || !IsRaw(local)) {
      _exit(1);
    }
    host->LocalSetColour(9);
    host->LocalWrite("\xc4\x04");
    host->FlushOutput();
    if (write(ready[1], "r", 1) != 1) _exit(5);  // raw mode is on: the sysop may type
    std::vector<int> keys;
    while (keys.size() < 2) {
      host->WaitForKeys(-1);
      while (host->LocalKeyPressed()) keys.push_back(host->ReadLocalKey());
      if (host->RemoteInputReady()) _exit(2);
    }
    if (keys != std::vector<int>{ExtendedKey(80), 26}) _exit(3);
    host.reset();
    _exit(IsCooked(local) ? 0 : 4);
  }
  // The sysop presses Down, then Ctrl-Z.
  char mark = 0;
  ASSERT_EQ(read(ready[0], &mark, 1), 1);
  ASSERT_EQ(write(master, "\x1b[B\x1a", 4), 4);
  int status = 0;
  const std::string shown = DrainUntilExit(master, pid, status);
  for (int fd : {input[0], input[1], ready[0], ready[1]}) close(fd);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(shown, "\x1b[1;34m\u2500\u2666");
}

TEST_F(PtyTest, ConsoleThatIsTheCallersTerminalGivesKeysOnce) {
  // The sysop at the shell: the console and standard input are one terminal. Its keys must all
  // come as the caller's, none lost to the local keyboard.
  const std::string console = ptsname(master);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(10);
    dup2(slave, 0);
    setenv("VEXA_CONSOLE", console.c_str(), 1);
    std::unique_ptr<Platform> host = MakePosixPlatform();
    if (!host->HasLocalScreen() || !IsRaw(0)) _exit(1);
    if (write(ready[1], "r", 1) != 1) _exit(5);
    std::vector<int> keys;
    while (keys.size() < 2) {
      host->WaitForKeys(-1);
      if (host->LocalKeyPressed()) _exit(2);
      while (host->RemoteInputReady()) keys.push_back(host->ReadRemoteKey());
    }
    host.reset();
    _exit(keys == std::vector<int>{'y', 13} ? 0 : 3);
  }
  char mark = 0;
  ASSERT_EQ(read(ready[0], &mark, 1), 1);
  ASSERT_EQ(write(master, "y\r", 2), 2);
  int status = 0;
  DrainUntilExit(master, pid, status);
  close(ready[0]);
  close(ready[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(IsCooked(slave));
}

TEST_F(PtyTest, ConsoleThatIsStandardOutputIsNotEchoedTwice) {
  // Door mode run from the sysop's shell with the caller's keys piped in: what goes to standard
  // output is already on that terminal, so the local screen must not show it a second time.
  const std::string console = ptsname(master);
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(10);
    dup2(keys[0], 0);
    dup2(slave, 1);
    setenv("VEXA_CONSOLE", console.c_str(), 1);
    std::unique_ptr<Platform> host = MakePosixPlatform();
    if (host->HasLocalScreen()) _exit(1);
    host->LocalWrite("local only");
    host->WriteOutput("caller");
    host->FlushOutput();
    _exit(0);
  }
  close(keys[0]);
  int status = 0;
  const std::string shown = DrainUntilExit(master, pid, status);
  close(keys[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(shown.find("caller"), std::string::npos);
  EXPECT_EQ(shown.find("local only"), std::string::npos);
}

TEST_F(PtyTest, ControllingTerminalAsConsoleIsTheCallersOwn) {
  // VEXA_CONSOLE unset: the local console is /dev/tty, here the child's controlling terminal,
  // which is also its standard output. Reached through /dev/tty it reports another device, yet
  // it is the same screen (nothing echoed twice) and, when standard input is that terminal too,
  // the same keys (read once, as the caller's).
  struct Case {
    bool inputIsTerminal;
    bool keysLocal;
  };
  for (const Case& c : {Case{true, false}, Case{false, true}}) {
    int input[2], ready[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(10);
      setsid();
      if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(8);
      dup2(c.inputIsTerminal ? slave : input[0], 0);
      dup2(slave, 1);
      unsetenv("VEXA_CONSOLE");
      std::unique_ptr<Platform> host = MakePosixPlatform();
      if (host->HasLocalScreen()) _exit(1);
      if (host->HasLocalKeyboard() != c.keysLocal) _exit(2);
      if (write(ready[1], "r", 1) != 1) _exit(9);
      std::vector<int> keys;
      while (keys.size() < 2) {
        host->WaitForKeys(-1);
        while (host->LocalKeyPressed()) {
          if (!c.keysLocal) _exit(3);
          keys.push_back(host->ReadLocalKey());
        }
        while (host->RemoteInputReady()) {
          if (c.keysLocal) _exit(4);
          keys.push_back(host->ReadRemoteKey());
        }
      }
      host.reset();
      _exit(keys == std::vector<int>{'y', 13} ? 0 : 5);
    }
    close(ready[1]);  // a child that fails early ends the read below
    char mark = 0;
    if (read(ready[0], &mark, 1) == 1) {
      ASSERT_EQ(write(master, "y\r", 2), 2);
    }
    int status = 0;
    DrainUntilExit(master, pid, status);
    for (int fd : {input[0], input[1], ready[0]}) close(fd);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.inputIsTerminal;
    EXPECT_TRUE(IsCooked(slave));
  }
}

TEST_F(PtyTest, LocalKeyboardGoneNoLongerCounts) {
  // The sysop's console goes away (its terminal is closed): the keyboard reports its end once and
  // is not polled again, and a wait sleeps its time rather than waking on the dead terminal.
  int input[2], ready[2], closed[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(closed), 0);
  const std::string console = ptsname(master);
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(10);
    close(master);
    close(slave);
    dup2(input[0], 0);
    setenv("VEXA_CONSOLE", console.c_str(), 1);
    std::unique_ptr<Platform> host = MakePosixPlatform();
    if (!host->HasLocalKeyboard()) _exit(1);
    if (write(ready[1], "r", 1) != 1) _exit(9);
    char mark = 0;
    if (read(closed[0], &mark, 1) != 1) _exit(9);  // the console is closed now
    host->WaitForKeys(200);
    if (host->LocalKeyPressed() || host->HasLocalKeyboard()) _exit(2);
    const int64_t before = host->MonotonicMs();
    host->WaitForKeys(50);
    if (host->MonotonicMs() - before < 50) _exit(3);
    _exit(0);
  }
  close(ready[1]);  // a child that fails early ends the read below
  char mark = 0;
  ASSERT_GE(read(ready[0], &mark, 1), 0);
  close(master);
  close(slave);
  master = slave = -1;
  ASSERT_EQ(write(closed[1], "c", 1), 1);
  int status = 0;
  waitpid(pid, &status, 0);
  for (int fd : {input[0], input[1], ready[0], closed[0], closed[1]}) close(fd);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PtyTest, RestoreAfterThePlatformLeavesReusedDescriptorsAlone) {
  // The platform restores its terminals and closes the console; a terminal opened afterwards,
  // perhaps on the same descriptor number, keeps the mode it was given at exit.
  int other, otherSlave;
  ASSERT_EQ(openpty(&other, &otherSlave, nullptr, nullptr, nullptr), 0);
  const std::string console = ptsname(master);
  const std::string later = ptsname(other);
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  const int status = RunChild(input[0], 2, [&] {
    setenv("VEXA_CONSOLE", console.c_str(), 1);
    std::unique_ptr<Platform> host = MakePosixPlatform();
    if (!host->HasLocalKeyboard()) return 1;
    host.reset();
    const int fd = open(later.c_str(), O_RDWR | O_NOCTTY);
    struct termios mode;
    if (fd < 0 || tcgetattr(fd, &mode) != 0) return 2;
    cfmakeraw(&mode);
    if (tcsetattr(fd, TCSANOW, &mode) != 0) return 3;
    exit(0);  // atexit handlers run here
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(IsRaw(otherSlave));
  EXPECT_TRUE(IsCooked(slave));
  for (int fd : {other, otherSlave, input[0], input[1]}) close(fd);
}

TEST(PipeTest, BytesAsTheyComeThenTheEnd) {
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(write(input[1], "x\x1b[A\x7f", 5), 5);
  close(input[1]);
  const int status = RunChild(input[0], 2, [] {
    std::unique_ptr<Platform> host = MakePosixPlatform();
    std::vector<int> keys;
    while (!host->RemoteInputEnded()) {
      host->WaitForKeys(1000);
      while (host->RemoteInputReady()) keys.push_back(host->ReadRemoteKey());
    }
    // A pipe's bytes are not decoded: a remote caller's terminal sends what it sends, except
    // that its DEL (the Backspace key of most terminals) becomes backspace.
    return keys == std::vector<int>{'x', 27, '[', 'A', 8} ? 0 : 1;
  });
  close(input[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PipeTest, ClosedOutputEndsTheRunQuietly) {
  int output[2];
  int input[2];
  ASSERT_EQ(pipe(output), 0);
  ASSERT_EQ(pipe(input), 0);
  close(output[0]);  // nobody reads the caller's line
  const int status = RunChild(input[0], output[1], [] {
    std::unique_ptr<Platform> host = MakePosixPlatform();
    host->WriteOutput("hello\r\n");
    host->FlushOutput();
    if (!host->RemoteInputEnded()) return 1;
    host->WaitForKeys(-1);  // returns: the caller is gone
    return 0;
  });
  close(output[1]);
  close(input[0]);
  close(input[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PipeTest, HangUpEndsAWriteThatWaitsForRoom) {
  // The caller's line is open but takes nothing in: the write waits for room until the hang-up
  // comes, then the rest is given up and the input counts as ended.
  int output[2], input[2];
  ASSERT_EQ(pipe(output), 0);
  ASSERT_EQ(pipe(input), 0);
  const int status = RunChild(input[0], output[1], [] {
    std::unique_ptr<Platform> host = MakePosixPlatform();
    const pid_t self = getpid();
    if (fork() == 0) {
      usleep(100 * 1000);
      kill(self, SIGHUP);
      _exit(0);
    }
    host->WriteOutput(std::string(1 << 20, 'x'));  // far more than a pipe holds
    host->FlushOutput();
    return host->RemoteInputEnded() ? 0 : 1;
  });
  for (int fd : {output[0], output[1], input[0], input[1]}) close(fd);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PipeTest, ClosedStandardInputIsNoInput) {
  // Started with standard input and output closed: the platform's own pipe and files must not
  // stand in for them. There is no key, the wait ends, and output goes nowhere.
  const int status = RunChild(0, 1, [] {
    close(0);
    close(1);
    std::unique_ptr<Platform> host = MakePosixPlatform();
    host->WriteOutput("lost");
    host->FlushOutput();
    host->WaitForKeys(-1);
    if (!host->RemoteInputEnded() || host->RemoteInputReady()) return 1;
    return fcntl(0, F_GETFD) >= 0 && fcntl(1, F_GETFD) >= 0 ? 0 : 2;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PosixPlatformTest, ClockRandomAndEnvironment) {
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  const int status = RunChild(input[0], 2, [] {
    setenv("VEXA_TEST_MARK", "m=1", 1);
    std::unique_ptr<Platform> host = MakePosixPlatform();
    const DateTime now = host->Now();
    const time_t seconds = time(nullptr);
    struct tm local;
    localtime_r(&seconds, &local);
    if (now.year != local.tm_year + 1900 || now.weekday != local.tm_wday) return 1;
    if (now.hundredths < 0 || now.hundredths > 99) return 2;
    host->SeedRandom();
    if (host->Random(0) != 0 || host->Random(-5) != 0) return 3;
    bool seen[3] = {};
    for (int i = 0; i < 300; ++i) {
      const int value = host->Random(3);
      if (value < 0 || value > 2) return 4;
      seen[value] = true;
    }
    if (!(seen[0] && seen[1] && seen[2])) return 5;
    const std::vector<std::string>& block = host->EnvironmentBlock();
    if (std::find(block.begin(), block.end(), "VEXA_TEST_MARK=m=1") == block.end()) return 6;
    if (host->HasLocalScreen()) return 7;  // VEXA_CONSOLE is empty
    // A timed wait with no key sleeps its time, not less.
    const int64_t before = host->MonotonicMs();
    host->WaitForKeys(30);
    if (host->MonotonicMs() - before < 30) return 8;
    return 0;
  });
  close(input[0]);
  close(input[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PosixPlatformTest, LocalScreenFromConsoleSetting) {
  char pattern[] = "/tmp/vexa-console-XXXXXX";
  const int fd = mkstemp(pattern);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string path = pattern;
  const int devNull = open("/dev/null", O_RDONLY);
  const int status = RunChild(devNull, 2, [&path] {
    setenv("VEXA_CONSOLE", path.c_str(), 1);
    std::unique_ptr<Platform> host = MakePosixPlatform();
    if (!host->HasLocalScreen() || host->LocalKeyPressed()) return 1;
    host->LocalSetColour(12);
    host->LocalWrite("hi\xb3\r\n");
    return 0;  // written out when the platform goes
  });
  close(devNull);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  FILE* file = fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  char content[64] = {};
  const size_t got = fread(content, 1, sizeof content, file);
  fclose(file);
  unlink(path.c_str());
  EXPECT_EQ(std::string(content, got), "\x1b[1;31mhi\xb3\r\n");
}

}  // namespace
}  // namespace vexa::platform
