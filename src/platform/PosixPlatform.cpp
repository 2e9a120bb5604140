// The platform on a POSIX host. Output is collected in one buffer and written in large pieces;
// keys are read in blocks and handed out one by one; waits sleep in poll().
#include "platform/PosixPlatform.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <random>

#include "platform/Cp437.h"
#include "platform/KeyDecoder.h"
#include "platform/LocalScreen.h"
#include "platform/Terminal.h"

extern char** environ;

namespace vexa::platform {
namespace {

// Output waiting beyond this is written at once, so a long report needs no unbounded buffer.
constexpr size_t kOutputFlushAt = 65536;
constexpr size_t kReadBlock = 4096;
constexpr int kDelete = 127;
constexpr int kBackspace = 8;
// An escape with nothing after it for this long is the Escape key itself.
constexpr int64_t kEscapeWaitMs = 50;

int64_t MonotonicNow() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// One keyboard: a terminal's keys through the decoder, or a pipe's bytes as they come.
class KeySource {
 public:
  void Attach(int fd, bool terminal) {
    fd_ = fd;
    terminal_ = terminal;
  }
  bool Active() const { return fd_ >= 0 && !ended_; }
  bool Ended() const { return ended_ && !HasKey(); }
  int Fd() const { return fd_; }
  bool HasKey() const { return terminal_ ? decoder_.HasKey() : !bytes_.empty(); }

  // Reads what is waiting without blocking; true when a key can be taken.
  bool Poll() {
    ExpireEscape();
    if (HasKey() || !Active()) return HasKey();
    struct pollfd entry {
      fd_, POLLIN, 0
    };
    int n;
    do {
      n = poll(&entry, 1, 0);
    } while (n < 0 && errno == EINTR);
    if (n > 0) Take(entry.revents);
    return HasKey();
  }

  // Acts on what poll() said of this source.
  void Take(short revents) {
    if ((revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) return;
    if (revents & POLLNVAL) {
      ended_ = true;
      return;
    }
    char block[kReadBlock];
    ssize_t n;
    do {
      n = read(fd_, block, sizeof block);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      // End of file, a hang-up or a broken line: no key will come any more.
      ended_ = true;
      if (terminal_) decoder_.Expire();
      return;
    }
    if (terminal_) {
      decoder_.Feed(std::string_view(block, static_cast<size_t>(n)));
      if (decoder_.Waiting()) heldSince_ = MonotonicNow();
    } else {
      bytes_.insert(bytes_.end(), block, block + n);
    }
  }

  int Read() {
    Poll();
    int key = kNoKey;
    if (terminal_) {
      if (decoder_.HasKey()) key = decoder_.Take();
    } else if (!bytes_.empty()) {
      key = static_cast<unsigned char>(bytes_.front());
      bytes_.pop_front();
    }
    // Terminals send DEL for their Backspace key, on a pipe as on a tty; the readers know only
    // backspace. (No scan code is 127, so an extended key is never changed here.)
    return key == kDelete ? kBackspace : key;
  }

  // Milliseconds until a held escape counts as the Escape key; -1 when none is held.
  int EscapeDeadline() const {
    if (!terminal_ || !decoder_.Waiting()) return -1;
    const int64_t left = heldSince_ + kEscapeWaitMs - MonotonicNow();
    return left > 0 ? static_cast<int>(left) : 0;
  }

  void ExpireEscape() {
    if (terminal_ && decoder_.Waiting() && EscapeDeadline() == 0) decoder_.Expire();
  }

  void End() { ended_ = true; }

 private:
  int fd_ = -1;
  bool terminal_ = false;
  bool ended_ = false;
  KeyDecoder decoder_;
  std::deque<char> bytes_;
  int64_t heldSince_ = 0;
};

class PosixPlatform : public Platform {
 public:
  PosixPlatform() {
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
      environment_.emplace_back(*entry);
    }
    // Standard descriptors closed at start would be taken by the first files opened here (the
    // wake pipe, the console), which would then pass for the caller's line. They are held on
    // /dev/null instead: no keys, output dropped.
    for (int fd = 0; fd <= 2; ++fd) {
      if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
        const int held = open("/dev/null", O_RDWR);  // the lowest free descriptor: fd
        if (held > 2) close(held);
      }
    }
    wakeFd_ = InstallSignalHandlers();

    const bool inputTerminal = EnterRawMode(0);
    remote_.Attach(0, inputTerminal);
    utf8Output_ = isatty(1) && LocaleIsUtf8();
    struct stat output;
    outputIsFile_ = fstat(1, &output) == 0 && S_ISREG(output.st_mode);

    local_.Open(getenv("VEXA_CONSOLE"));
    // A console that is the caller's own terminal gives its keys on standard input only: read
    // twice, each key would go to whichever reader came first. Any other console terminal is
    // the sysop's keyboard, taken when first asked for (door mode), so that a run that never
    // reads it leaves that terminal as it was.
    keyboardOffered_ = local_.IsTerminal() && !(inputTerminal && SameTerminal(local_.Fd(), 0));
    // A console that is also standard output already shows all the caller gets: echoing there
    // too would show every line twice. Its keyboard is still read.
    screenShown_ =
        local_.IsOpen() && !(local_.IsTerminal() && isatty(1) && SameTerminal(local_.Fd(), 1));
  }

  ~PosixPlatform() override {
    FlushOutput();
    RestoreTerminals();
    ForgetTerminals();  // the local screen's descriptor closes next
  }

  void WriteOutput(std::string_view bytes) override {
    if (outputBroken_) return;
    if (utf8Output_) {
      // Drawn as the PC screen would: the sequences and line ends the program writes pass as
      // they are, and its other control characters (the chat's cursor marker) show as glyphs.
      // Control characters from the BBS's files never get here: they were made "?" before.
      AppendAsUtf8(output_, bytes, ControlGlyphs::kDraw);
    } else {
      output_.append(bytes);
    }
    if (output_.size() >= kOutputFlushAt) FlushOutput();
  }

  void FlushOutput() override {
    size_t done = 0;
    while (!outputBroken_ && done < output_.size()) {
      // After a hang-up nobody is on the line: a write that would wait for room could wait for
      // ever. Only a file (which never makes a writer wait) still gets the rest.
      if (HangUpReceived() && !outputIsFile_) {
        EndOutput();
        break;
      }
      const ssize_t n = write(1, output_.data() + done, output_.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        struct pollfd entries[2] = {{1, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
        poll(entries, wakeFd_ >= 0 ? 2 : 1, 1000);
      } else {
        // The caller is gone (EPIPE, EIO): nothing more can reach them and no key will come.
        EndOutput();
      }
    }
    output_.clear();
    local_.Flush();
  }

  bool HasLocalScreen() override { return screenShown_; }
  void LocalWrite(std::string_view text) override {
    if (screenShown_) local_.Write(text);
  }
  void LocalSetColour(int colour) override {
    if (screenShown_) local_.SetColour(colour);
  }
  void LocalClearScreen() override {
    if (screenShown_) local_.ClearScreen();
  }
  void LocalMoveCursor(int row, int column) override {
    if (screenShown_) local_.MoveCursor(row, column);
  }
  void LocalCursorDown() override {
    if (screenShown_) local_.CursorDown();
  }
  void LocalCursorLeft() override {
    if (screenShown_) local_.CursorLeft();
  }

  // A keyboard whose terminal is gone (end of file, hang-up) no longer counts: no key will come.
  bool HasLocalKeyboard() override {
    TakeKeyboard();
    keyboard_.Poll();
    return keyboard_.Fd() >= 0 && !keyboard_.Ended();
  }
  bool RemoteInputReady() override { return !HungUp() && remote_.Poll(); }
  int ReadRemoteKey() override { return HungUp() ? kNoKey : remote_.Read(); }
  bool RemoteInputEnded() override {
    if (HungUp()) return true;
    remote_.Poll();
    return remote_.Ended();
  }

  bool LocalKeyPressed() override {
    TakeKeyboard();
    return keyboard_.Poll();
  }
  int ReadLocalKey() override {
    TakeKeyboard();
    return keyboard_.Read();
  }

  void WaitForKeys(int timeoutMs) override {
    FlushOutput();
    const int64_t deadline = timeoutMs < 0 ? -1 : MonotonicNow() + timeoutMs;
    for (;;) {
      if (HungUp() || remote_.HasKey() || keyboard_.HasKey() || remote_.Ended()) return;
      int wait =
          deadline < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, deadline - MonotonicNow()));
      for (const KeySource* source : {&remote_, &keyboard_}) {
        const int escape = source->EscapeDeadline();
        if (escape >= 0 && (wait < 0 || escape < wait)) wait = escape;
      }
      struct pollfd entries[3];
      KeySource* owners[3] = {nullptr, nullptr, nullptr};
      nfds_t count = 0;
      for (KeySource* source : {&remote_, &keyboard_}) {
        if (!source->Active()) continue;
        entries[count] = {source->Fd(), POLLIN, 0};
        owners[count++] = source;
      }
      if (wakeFd_ >= 0) entries[count++] = {wakeFd_, POLLIN, 0};
      const int n = poll(entries, count, wait);
      if (n > 0) {
        for (nfds_t i = 0; i < count; ++i) {
          if (owners[i] != nullptr) owners[i]->Take(entries[i].revents);
        }
      }
      remote_.ExpireEscape();
      keyboard_.ExpireEscape();
      if (remote_.HasKey() || keyboard_.HasKey() || HungUp()) return;
      if (n < 0 && errno != EINTR) return;  // nothing to sleep on: give the caller its turn
      if (deadline >= 0 && MonotonicNow() >= deadline) return;
      if (count == 0 && deadline < 0) return;
    }
  }

  DateTime Now() override {
    struct timespec clock;
    clock_gettime(CLOCK_REALTIME, &clock);
    const time_t seconds = clock.tv_sec;
    struct tm local {};
    localtime_r(&seconds, &local);
    DateTime now;
    now.year = local.tm_year + 1900;
    now.month = local.tm_mon + 1;
    now.day = local.tm_mday;
    now.weekday = local.tm_wday;
    now.hour = local.tm_hour;
    now.minute = local.tm_min;
    now.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    now.hundredths = static_cast<int>(clock.tv_nsec / 10000000);
    return now;
  }

  int64_t MonotonicMs() override { return MonotonicNow(); }

  void SeedRandom() override {
    struct timespec clock;
    clock_gettime(CLOCK_REALTIME, &clock);
    random_.seed(static_cast<uint32_t>(clock.tv_nsec) ^ static_cast<uint32_t>(clock.tv_sec) ^
                 (static_cast<uint32_t>(getpid()) << 16));
  }

  int Random(int range) override {
    if (range <= 0) return 0;
    return std::uniform_int_distribution<int>(0, range - 1)(random_);
  }

  const std::vector<std::string>& EnvironmentBlock() override { return environment_; }

 private:
  void EndOutput() {
    outputBroken_ = true;
    remote_.End();
  }

  bool HungUp() {
    if (HangUpReceived()) {
      remote_.End();
      keyboard_.End();
      return true;
    }
    return outputBroken_;
  }

  std::vector<std::string> environment_;
  std::string output_;
  // Puts the console's terminal in raw mode and reads it as the local keyboard, once.
  void TakeKeyboard() {
    if (!keyboardOffered_) return;
    keyboardOffered_ = false;
    if (EnterRawMode(local_.Fd())) keyboard_.Attach(local_.Fd(), true);
  }

  bool keyboardOffered_ = false;  // the console may serve as the local keyboard, not taken yet
  bool utf8Output_ = false;
  bool outputBroken_ = false;
  bool outputIsFile_ = false;
  bool screenShown_ = false;  // the local screen is a screen of its own
  int wakeFd_ = -1;
  KeySource remote_;
  KeySource keyboard_;
  LocalScreen local_;
  std::mt19937 random_{5489u};
};

}  // namespace

std::unique_ptr<Platform> MakePosixPlatform() {
  return std::make_unique<PosixPlatform>();
}

}  // namespace vexa::platform
