// Terminal modes and the signals around them. The saved modes and the hang-up flag live at file
// scope because signal handlers can reach nothing else.
#include "platform/Terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <string>

namespace vexa::platform {
namespace {

struct SavedTerminal {
  int fd = -1;
  struct termios mode {};  // as found, put back at the end
  struct termios raw {};   // as the run uses it, put back after a stop
};

constexpr int kMaxTerminals = 4;
SavedTerminal savedTerminals[kMaxTerminals];
volatile sig_atomic_t savedCount = 0;
volatile sig_atomic_t hangUp = 0;
volatile sig_atomic_t rawWanted = 0;  // the run still wants its raw modes (not ended, not hung up)
int wakePipe[2] = {-1, -1};
bool installed = false;

// The temporary file that an ending signal removes: its path is written only while none is
// noted, so a handler that finds one noted reads a whole path.
char notedTemporary[4096];
std::atomic<int> temporaryNoted{0};
static_assert(std::atomic<int>::is_always_lock_free, "read from signal handlers");

void OnEndingSignal(int signal) {
  const int saved = errno;
  RemoveNotedTemporary();
  RestoreTerminals();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  errno = saved;
  raise(signal);  // delivered once this handler returns, with the default action
}

void PutBackModes() {
  for (int i = savedCount - 1; i >= 0; --i) {
    tcsetattr(savedTerminals[i].fd, TCSANOW, &savedTerminals[i].mode);
  }
}

// Stopped (kill -TSTP): the shell gets its terminal back as it was; when continued, the run's
// raw modes come back, or Enter would arrive as a line feed and the keys echo.
void OnStop(int signal) {
  const int saved = errno;
  PutBackModes();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t stopSet;
  sigemptyset(&stopSet);
  sigaddset(&stopSet, signal);
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &stopSet, nullptr);  // the process stops here until continued
  action.sa_handler = OnStop;
  sigaction(signal, &action, nullptr);
  errno = saved;
}

void OnContinue(int) {
  if (!rawWanted) return;
  for (int i = 0; i < savedCount; ++i) {
    tcsetattr(savedTerminals[i].fd, TCSANOW, &savedTerminals[i].raw);
  }
}

void OnHangUp(int) {
  const int saved = errno;
  RestoreTerminals();
  hangUp = 1;
  if (wakePipe[1] >= 0) {
    const char byte = 1;
    (void)!write(wakePipe[1], &byte, 1);
  }
  errno = saved;
}

void RestoreAtExit() {
  RemoveNotedTemporary();
  RestoreTerminals();
}

// The terminal is the controlling terminal of this process's session. /dev/tty opened stands
// for that terminal but reports a device of its own, so devices alone cannot match the two.
bool IsControllingTerminal(int fd) {
  const pid_t session = getsid(0);
  return session >= 0 && tcgetsid(fd) == session;
}

}  // namespace

bool SameTerminal(int a, int b) {
  struct stat sa, sb;
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0 || !S_ISCHR(sa.st_mode) || !S_ISCHR(sb.st_mode) ||
      !isatty(a) || !isatty(b)) {
    return false;
  }
  return sa.st_rdev == sb.st_rdev || (IsControllingTerminal(a) && IsControllingTerminal(b));
}

bool EnterRawMode(int fd) {
  struct termios mode;
  if (!isatty(fd) || tcgetattr(fd, &mode) != 0) return false;
  // The same terminal reached twice is saved once, so the first mode is the one restored.
  bool known = false;
  for (int i = 0; i < savedCount; ++i) known = known || SameTerminal(savedTerminals[i].fd, fd);
  if (!known) {
    if (savedCount >= kMaxTerminals) return false;
    savedTerminals[savedCount].fd = fd;
    savedTerminals[savedCount].mode = mode;
    savedCount = savedCount + 1;
  }
  struct termios raw = mode;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  for (int i = 0; i < savedCount; ++i) {
    if (savedTerminals[i].fd == fd) savedTerminals[i].raw = raw;
  }
  rawWanted = 1;
  return tcsetattr(fd, TCSANOW, &raw) == 0;  // keys typed ahead are kept
}

void RestoreTerminals() {
  // Async-signal-safe: tcsetattr only.
  rawWanted = 0;
  PutBackModes();
}

void ForgetTerminals() {
  savedCount = 0;
}

int InstallSignalHandlers() {
  if (installed) return wakePipe[0];
  installed = true;
  if (pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe[0] = wakePipe[1] = -1;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);
  // A write past the file-size limit then fails as a write fault the run reports, its temporary
  // file removed, instead of the signal ending the process with the file left behind.
  sigaction(SIGXFSZ, &action, nullptr);
  // Every signal whose default ends the process puts the terminals back first; the fault
  // signals and SIGABRT (an abort) still end it with their core dump. A signal ignored when
  // the run began (nohup, a background job) stays ignored, as whoever started us asked: its
  // handler is set and the ignoring put back at once, each in one call, with the signals held
  // back meanwhile so that one of them coming then is still ignored.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  const auto catchUnlessIgnored = [&action](int signal) {
    struct sigaction was {};
    if (sigaction(signal, &action, &was) == 0 && was.sa_handler == SIG_IGN) {
      sigaction(signal, &was, nullptr);
    }
  };
  action.sa_handler = OnEndingSignal;
  for (int signal : {SIGINT, SIGTERM, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGALRM,
                     SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS}) {
    catchUnlessIgnored(signal);
  }
  action.sa_handler = OnHangUp;
  catchUnlessIgnored(SIGHUP);
  action.sa_handler = OnStop;
  catchUnlessIgnored(SIGTSTP);
  action.sa_handler = OnContinue;
  sigaction(SIGCONT, &action, nullptr);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  atexit(RestoreAtExit);
  return wakePipe[0];
}

bool HangUpReceived() {
  return hangUp != 0;
}

void NoteTemporary(const std::string& path) {
  temporaryNoted.store(0);
  // A path too long to note is left, if a signal comes, to the next run's clean-up.
  if (path.size() >= sizeof notedTemporary) return;
  std::memcpy(notedTemporary, path.c_str(), path.size() + 1);
  temporaryNoted.store(1);
}

void ForgetTemporary() {
  temporaryNoted.store(0);
}

void RemoveNotedTemporary() {
  // Async-signal-safe: an atomic exchange and unlink.
  if (temporaryNoted.exchange(0) == 1) unlink(notedTemporary);
}

}  // namespace vexa::platform
