// The real platform in a child process, on a pseudo-terminal and on pipes: raw mode for the run
// and restored on every way out, keys read and decoded, a dropped line ending the input.
#include "platform/Host.h"
#include "platform/KeyCalls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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
    // A group of its own whose parent is in this session: in an orphaned group (the test run
    // under setsid, as some CI runners do) the kernel discards a stop signal instead of stopping.
    setpgid(0, 0);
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

// Returns once the process sleeps (in the wait it was about to enter): its state in /proc is S.
// A handshake on the process's own state, where a fixed pause could come too soon.
void AwaitSleeping(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  for (;;) {
    std::ifstream stat(path);
    std::string content;
    std::getline(stat, content);
    const size_t name = content.rfind(')');
    if (name == std::string::npos || name + 2 >= content.size()) return;  // gone
    if (content[name + 2] == 'S') return;
    sched_yield();
  }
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
    std::unique_ptr<Platform> host = MakeHostPlatform();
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
    static Platform* host = MakeHostPlatform().release();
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
      std::unique_ptr<Platform> host = MakeHostPlatform();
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
    std::unique_ptr<Platform> host = MakeHostPlatform();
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
  // Handshakes only: the child says when it is raw and waiting; once continued, a key typed
  // on the terminal reaches it only in raw mode (no line end follows), and it reports its mode.
  int ready[2], report[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(report), 0);
  bool cookedWhileStopped = false;
  bool rawAgain = false;
  const int status = RunChild(
      slave, slave,
      [&] {
        std::unique_ptr<Platform> host = MakeHostPlatform();
        if (!IsRaw(0)) return 1;
        if (write(ready[1], "r", 1) != 1) return 9;
        while (!host->RemoteInputReady()) host->WaitForKeys(-1);  // stopped and continued here
        const char mode = host->ReadRemoteKey() == 'k' && IsRaw(0) ? 'R' : 'c';
        if (write(report[1], &mode, 1) != 1) return 9;
        for (;;) host->WaitForKeys(-1);  // until the SIGTERM
      },
      [&](pid_t pid) {
        close(ready[1]);  // a child that fails early ends the reads below
        close(report[1]);
        char mark = 0;
        if (read(ready[0], &mark, 1) != 1) return;
        kill(pid, SIGTSTP);
        int stopped = 0;
        waitpid(pid, &stopped, WUNTRACED);
        cookedWhileStopped = WIFSTOPPED(stopped) && IsCooked(slave);
        kill(pid, SIGCONT);
        if (write(master, "k", 1) != 1) return;
        rawAgain = read(report[0], &mark, 1) == 1 && mark == 'R' && IsRaw(slave);
        kill(pid, SIGTERM);
      });
  close(ready[0]);
  close(report[0]);
  EXPECT_TRUE(cookedWhileStopped);
  EXPECT_TRUE(rawAgain);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(IsCooked(slave));
}

TEST_F(PtyTest, CallersCharacterSetFollowsVexaCharset) {
  // What the caller's screen gets for PC characters, and what an e with acute accent typed in
  // UTF-8 becomes: the one PC character 130 where UTF-8 is in force, its two bytes elsewhere.
  struct Case {
    const char* charset;  // VEXA_CHARSET; nullptr: unset
    const char* locale;
    bool terminal;  // standard input and output a terminal, else pipes
    bool utf8;
    const char* warning;
  };
  const Case cases[] = {
      {nullptr, "C.UTF-8", true, true, ""},
      {"auto", "C", true, false, ""},
      {nullptr, "C.UTF-8", false, false, ""},  // auto: UTF-8 only on a terminal
      {"cp437", "C.UTF-8", true, false, ""},   // a door under a pseudo-terminal
      {"utf8", "C", false, true, ""},
      {"UTF-8", "C", true, true, ""},
      {"latin1", "C.UTF-8", true, true,
       "vexa: VEXA_CHARSET=latin1 is not cp437, utf8 or auto: auto is used\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.charset ? c.charset : "(unset)") + " " + c.locale +
                 (c.terminal ? " terminal" : " pipes"));
    int input[2], output[2], errors[2], ready[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    ASSERT_EQ(pipe(errors), 0);
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(10);
      dup2(c.terminal ? slave : input[0], 0);
      dup2(c.terminal ? slave : output[1], 1);
      dup2(errors[1], 2);
      setenv("VEXA_CONSOLE", "", 1);
      unsetenv("LC_ALL");
      unsetenv("LC_CTYPE");
      setenv("LANG", c.locale, 1);
      if (c.charset) {
        setenv("VEXA_CHARSET", c.charset, 1);
      } else {
        unsetenv("VEXA_CHARSET");
      }
      std::unique_ptr<Platform> host = MakeHostPlatform();
      if (write(ready[1], "r", 1) != 1) _exit(9);
      std::vector<int> keys;
      while (keys.empty() || keys.back() != 13) {
        if (host->RemoteInputEnded()) _exit(2);
        host->WaitForKeys(-1);
        while (host->RemoteInputReady()) keys.push_back(host->ReadRemoteKey());
      }
      host->WriteOutput("\xb3\x82\r\n");
      host->FlushOutput();
      const std::vector<int> expected =
          c.utf8 ? std::vector<int>{130, 13} : std::vector<int>{0xC3, 0xA9, 13};
      _exit(keys == expected ? 0 : 1);
    }
    for (int fd : {input[0], output[1], errors[1], ready[1]}) close(fd);
    char mark = 0;
    ASSERT_EQ(read(ready[0], &mark, 1), 1);  // raw mode is on: the caller may type
    const int typedOn = c.terminal ? master : input[1];
    ASSERT_EQ(write(typedOn, "\xc3\xa9\r", 3), 3);
    int status = 0;
    std::string shown;
    if (c.terminal) {
      shown = DrainUntilExit(master, pid, status);
    } else {
      waitpid(pid, &status, 0);
      char block[64];
      const ssize_t n = read(output[0], block, sizeof block);
      if (n > 0) shown.assign(block, static_cast<size_t>(n));
    }
    char block[256];
    const ssize_t n = read(errors[0], block, sizeof block);
    const std::string warning = n > 0 ? std::string(block, static_cast<size_t>(n)) : "";
    for (int fd : {input[1], output[0], errors[0], ready[0]}) close(fd);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(shown, c.utf8 ? "\u2502\u00e9\r\n" : "\xb3\x82\r\n");
    EXPECT_EQ(warning, c.warning);
  }
}

TEST_F(PtyTest, HangUpEndsTheInputAndWakesTheWait) {
  const int status = RunChild(slave, slave, [] {
    std::unique_ptr<Platform> host = MakeHostPlatform();
    if (!IsRaw(0) || host->RemoteInputEnded()) return 1;
    const pid_t self = getpid();
    if (fork() == 0) {
      AwaitSleeping(self);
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
        std::unique_ptr<Platform> host = MakeHostPlatform();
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
        ASSERT_EQ(write(master, "a\x1b[A\x7f\x1b", 6), 6);
      });
  close(toChild[0]);
  close(toChild[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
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
      std::unique_ptr<Platform> host = MakeHostPlatform();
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
    std::unique_ptr<Platform> host = MakeHostPlatform();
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
    while (keys.size() < 3) {
      host->WaitForKeys(-1);
      while (host->LocalKeyPressed()) keys.push_back(host->ReadLocalKey());
      if (host->RemoteInputReady()) _exit(2);
    }
    // The terminal is UTF-8: the e with acute accent typed there is the PC's 130.
    if (keys != std::vector<int>{ExtendedKey(80), 130, 26}) _exit(3);
    host.reset();
    _exit(IsCooked(local) ? 0 : 4);
  }
  // The sysop presses Down, types an e with acute accent, then Ctrl-Z.
  char mark = 0;
  ASSERT_EQ(read(ready[0], &mark, 1), 1);
  ASSERT_EQ(write(master, "\x1b[B\xc3\xa9\x1a", 6), 6);
  int status = 0;
  const std::string shown = DrainUntilExit(master, pid, status);
  for (int fd : {input[0], input[1], ready[0], ready[1]}) close(fd);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(shown, "\x1b[1;34m\u2500\u2666");
}

// The local screen's character set: the locale's under auto, or what VEXA_CONSOLE_CHARSET
// says, so a door started without LANG still shows the sysop's UTF-8 console its box lines.
TEST_F(PtyTest, LocalScreenFollowsVexaConsoleCharset) {
  const struct {
    const char* locale;
    const char* charset;  // VEXA_CONSOLE_CHARSET; nullptr: unset
    bool utf8;
  } cases[] = {
      {"C", nullptr, false},       {"C", "utf8", true},  {"C.UTF-8", nullptr, true},
      {"C.UTF-8", "cp437", false}, {"C", "auto", false}, {"C", "latin1", false},
  };
  const std::string console = ptsname(master);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + (c.charset ? c.charset : "(unset)"));
    int input[2];
    ASSERT_EQ(pipe(input), 0);  // the caller's line stays open and quiet
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(10);
      dup2(input[0], 0);
      const int quiet = open("/dev/null", O_WRONLY);  // the refusal of latin1 goes there
      dup2(quiet, 2);
      setenv("VEXA_CONSOLE", console.c_str(), 1);
      setenv("LC_ALL", c.locale, 1);
      if (c.charset) {
        setenv("VEXA_CONSOLE_CHARSET", c.charset, 1);
      } else {
        unsetenv("VEXA_CONSOLE_CHARSET");
      }
      std::unique_ptr<Platform> host = MakeHostPlatform();
      if (!host->HasLocalScreen()) _exit(1);
      host->LocalWrite("\xc4");
      host->FlushOutput();
      host.reset();
      _exit(0);
    }
    int status = 0;
    const std::string shown = DrainUntilExit(master, pid, status);
    for (int fd : {input[0], input[1]}) close(fd);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(shown, c.utf8 ? "\u2500" : "\xc4");
  }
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
    std::unique_ptr<Platform> host = MakeHostPlatform();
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
    std::unique_ptr<Platform> host = MakeHostPlatform();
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
      std::unique_ptr<Platform> host = MakeHostPlatform();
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
    std::unique_ptr<Platform> host = MakeHostPlatform();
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
    std::unique_ptr<Platform> host = MakeHostPlatform();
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
  ASSERT_EQ(write(input[1], "x\0y\x1b[A\x7f", 7), 7);
  close(input[1]);
  const int status = RunChild(input[0], 2, [] {
    std::unique_ptr<Platform> host = MakeHostPlatform();
    std::vector<int> keys;
    while (!host->RemoteInputEnded()) {
      host->WaitForKeys(1000);
      while (host->RemoteInputReady()) keys.push_back(host->ReadRemoteKey());
    }
    // A pipe's bytes are not decoded: a remote caller's terminal sends what it sends, a NUL is
    // a key of its own, and its DEL (the Backspace key of most terminals) becomes backspace.
    if (host->RemoteInputIsFile()) return 2;  // the end of a pipe is a caller who hung up
    return keys == std::vector<int>{'x', 0, 'y', 27, '[', 'A', 8} ? 0 : 1;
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
    std::unique_ptr<Platform> host = MakeHostPlatform();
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
    std::unique_ptr<Platform> host = MakeHostPlatform();
    const pid_t self = getpid();
    if (fork() == 0) {
      AwaitSleeping(self);  // in the write, or in the wait for room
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
    std::unique_ptr<Platform> host = MakeHostPlatform();
    host->WriteOutput("lost");
    host->FlushOutput();
    host->WaitForKeys(-1);
    if (!host->RemoteInputEnded() || host->RemoteInputReady()) return 1;
    return fcntl(0, F_GETFD) >= 0 && fcntl(1, F_GETFD) >= 0 ? 0 : 2;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PosixPlatformTest, LargePiecesComeOutInOrderWithWhatWaits) {
  // A piece of 64 KB or more reaches a file whole and in its place: after the bytes waiting
  // before it (which it joins) or on its own when none wait (written from where it is), and
  // before what follows; a UTF-8 line likewise.
  const std::string xs(70000, 'x'), ys(70000, 'y'), zs(65536, 'z');
  const std::string expected = "ab" + xs + "c" + ys + zs + "d";
  for (const char* charset : {"cp437", "utf8"}) {
    char pattern[] = "/tmp/vexa-out-XXXXXX";
    const int file = mkstemp(pattern);
    ASSERT_GE(file, 0);
    unlink(pattern);
    const int input = open("/dev/null", O_RDONLY);
    setenv("VEXA_CHARSET", charset, 1);
    const int status = RunChild(input, file, [&] {
      std::unique_ptr<Platform> host = MakeHostPlatform();
      host->WriteOutput("ab");
      host->WriteOutput(xs);  // joins "ab", then all is written
      host->WriteOutput("c");
      host->FlushOutput();
      host->WriteOutput(ys);  // nothing waits: written at once
      host->WriteOutput(zs);
      host->WriteOutput("d");
      host->FlushOutput();
      return 0;
    });
    unsetenv("VEXA_CHARSET");
    ASSERT_TRUE(WIFEXITED(status)) << charset;
    EXPECT_EQ(WEXITSTATUS(status), 0) << charset;
    std::string written(expected.size() + 1, '\0');
    const ssize_t n = pread(file, written.data(), written.size(), 0);
    written.resize(n > 0 ? static_cast<size_t>(n) : 0);
    EXPECT_TRUE(written == expected) << charset << ": " << written.size() << " bytes";
    close(file);
    close(input);
  }
}

TEST(PosixPlatformTest, StandardInputThatIsNoCallersLine) {
  // /dev/null and a regular file are no caller: their end is input used up. A pipe, a socket
  // and a terminal are a caller's line: their end is a hang-up.
  char pattern[] = "/tmp/vexa-keys-XXXXXX";
  const int file = mkstemp(pattern);
  ASSERT_GE(file, 0);
  unlink(pattern);
  int pipeEnds[2], sockets[2], master, slave;
  ASSERT_EQ(pipe(pipeEnds), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const int devNull = open("/dev/null", O_RDONLY);
  const struct {
    const char* name;
    int fd;
    bool isFile;
  } cases[] = {
      {"/dev/null", devNull, true},   {"a regular file", file, true},
      {"a pipe", pipeEnds[0], false}, {"a socket", sockets[0], false},
      {"a terminal", slave, false},
  };
  for (const auto& c : cases) {
    const int status = RunChild(c.fd, 2, [&c] {
      std::unique_ptr<Platform> host = MakeHostPlatform();
      return host->RemoteInputIsFile() == c.isFile ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.name;
  }
  for (int fd : {file, pipeEnds[0], pipeEnds[1], sockets[0], sockets[1], master, slave, devNull}) {
    close(fd);
  }
}

TEST(PosixPlatformTest, LastingErrorEndsItsSourceWithoutSpinning) {
  // The platform's poll and read made to fail for one source: poll() itself failing, or poll
  // saying "error" while read has nothing. The wait retries after a pause, never at once, and
  // once the error has lasted the source ends: the caller's line as a hang-up, the local
  // keyboard alone (the caller's keys still come).
  enum class Fault { kPollFails, kErrorWithoutData };
  const struct {
    bool keyboard;
    Fault fault;
  } cases[] = {
      {false, Fault::kPollFails},
      {false, Fault::kErrorWithoutData},
      {true, Fault::kPollFails},
      {true, Fault::kErrorWithoutData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.keyboard ? "keyboard, " : "caller, ") +
                 (c.fault == Fault::kPollFails ? "poll fails" : "error without data"));
    int master, slave, input[2];
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(pipe(input), 0);  // the caller's line stays open and quiet
    const std::string console = ptsname(master);
    const int status = RunChild(input[0], 2, [&] {
      if (c.keyboard) setenv("VEXA_CONSOLE", console.c_str(), 1);
      // The failing source: standard input, or the one terminal (the keyboard).
      const auto failing = [&c](int fd) { return c.keyboard ? isatty(fd) == 1 : fd == 0; };
      int polls = 0;
      KeyCalls calls;
      calls.poll = [&](struct pollfd* fds, nfds_t count, int timeout) {
        ++polls;
        bool hit = false;
        for (nfds_t i = 0; i < count; ++i) hit = hit || failing(fds[i].fd);
        if (!hit) return ::poll(fds, count, timeout);
        if (c.fault == Fault::kPollFails) {
          errno = ENOMEM;
          return -1;
        }
        for (nfds_t i = 0; i < count; ++i) fds[i].revents = failing(fds[i].fd) ? POLLERR : 0;
        return 1;
      };
      calls.read = [&](int fd, void* buffer, size_t size) -> ssize_t {
        if (failing(fd)) {
          errno = EAGAIN;
          return -1;
        }
        return ::read(fd, buffer, size);
      };
      std::unique_ptr<Platform> host = MakePosixPlatform(calls);
      if (c.keyboard && !host->HasLocalKeyboard()) return 1;
      const auto ended = [&] {
        return c.keyboard ? !host->HasLocalKeyboard() : host->RemoteInputEnded();
      };
      for (int i = 0; i < 100 && !ended(); ++i) host->WaitForKeys(c.keyboard ? 100 : -1);
      if (!ended()) return 2;
      if (polls > 500) return 3;  // a spin would have polled many thousand times
      if (!c.keyboard) {
        host->WaitForKeys(-1);  // returns at once: the caller is gone
        return host->RemoteInputReady() ? 4 : 0;
      }
      if (host->RemoteInputEnded()) return 5;
      if (write(input[1], "k", 1) != 1) return 9;
      host->WaitForKeys(-1);
      return host->RemoteInputReady() && host->ReadRemoteKey() == 'k' ? 0 : 6;
    });
    for (int fd : {master, slave, input[0], input[1]}) close(fd);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

TEST(PosixPlatformTest, ClockRandomAndEnvironment) {
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  const int status = RunChild(input[0], 2, [] {
    setenv("VEXA_TEST_MARK", "m=1", 1);
    std::unique_ptr<Platform> host = MakeHostPlatform();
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
    std::unique_ptr<Platform> host = MakeHostPlatform();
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
