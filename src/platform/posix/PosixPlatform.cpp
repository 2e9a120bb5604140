// The platform on a POSIX host. Output is collected in one buffer and written in large pieces;
// keys are read in blocks and handed out one by one; waits sleep in poll().
#include "platform/Host.h"
#include "platform/KeyCalls.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "platform/Charset.h"
#include "platform/Cp437.h"
#include "platform/IoError.h"
#include "platform/KeyStream.h"
#include "platform/LineTimeout.h"
#include "platform/LocalScreenPlatform.h"
#include "platform/SystemClock.h"
#include "platform/Terminal.h"

extern char** environ;

namespace vexa::platform {
namespace {

// Output waiting beyond this is written at once, so a long report needs no unbounded buffer.
constexpr size_t kOutputFlushAt = 65536;
constexpr size_t kReadBlock = 4096;
// A source whose poll or read fails is tried again after this pause; once its error has lasted
// kErrorLastsMs the source is given up.
constexpr int kErrorRetryMs = 50;
constexpr int64_t kErrorLastsMs = 1000;
// A write the line has room for once poll() says it can take some (PIPE_BUF's least).
constexpr size_t kSmallWrite = 512;

void SleepMs(int ms) {
  if (ms <= 0) return;
  struct timespec pause {
    ms / 1000, (ms % 1000) * 1000000L
  };
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// What standard output is, for the limit on a line that takes nothing.
enum class LineKind { kOther, kSocket, kPipe, kTerminal };

LineKind KindOfOutput() {
  struct stat info;
  if (fstat(1, &info) != 0) return LineKind::kOther;
  if (S_ISSOCK(info.st_mode)) return LineKind::kSocket;
  if (S_ISFIFO(info.st_mode)) return LineKind::kPipe;
  if (isatty(1)) return LineKind::kTerminal;
  return LineKind::kOther;
}

// Standard input that is no caller's line: anything but a pipe, a socket or a terminal
// (/dev/null, a regular file).
bool InputIsFile(int fd) {
  struct stat input;
  if (fstat(fd, &input) != 0) return false;
  return !S_ISFIFO(input.st_mode) && !S_ISSOCK(input.st_mode) && !isatty(fd);
}

// One keyboard: a terminal's keys through the decoder, or a pipe's bytes as they come, each
// through the UTF-8 reader first when its characters are typed in UTF-8.
class KeySource {
 public:
  void Attach(int fd, bool terminal, bool utf8, const KeyCalls* calls) {
    fd_ = fd;
    stream_.Configure(terminal, utf8);
    calls_ = calls;
  }
  bool Active() const { return fd_ >= 0 && !ended_; }
  bool Ended() const { return ended_ && !HasKey(); }
  bool Failing() const { return errorSince_ >= 0; }
  int Fd() const { return fd_; }
  bool HasKey() const { return stream_.HasKey(); }

  // Reads what is waiting without blocking; true when a key can be taken.
  bool Poll() {
    ExpireHeld();
    if (!HasKey() && Active()) Retry();
    return HasKey();
  }

  // Asks this source alone whether it has bytes, and takes them.
  void Retry() {
    struct pollfd entry {
      fd_, POLLIN, 0
    };
    int n;
    do {
      n = calls_->poll(&entry, 1, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      NoteError();
    } else if (n == 0) {
      NoteFine();
    } else {
      Take(entry.revents);
    }
  }

  // Acts on what poll() said of this source.
  void Take(short revents) {
    if ((revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) return;
    if (revents & POLLNVAL) {
      End();
      return;
    }
    char block[kReadBlock];
    ssize_t n;
    do {
      n = calls_->read(fd_, block, sizeof block);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Nothing to read after all, though poll said there was: asked again at once, the source
      // could say so again and again. It is tried again after a pause, and given up if that
      // lasts.
      NoteError();
      return;
    }
    if (n <= 0) {
      // End of file, a hang-up or a broken line: no key will come any more.
      End();
      return;
    }
    NoteFine();
    stream_.Feed(std::string_view(block, static_cast<size_t>(n)), SystemMonotonicMs());
  }

  int Read() {
    Poll();
    return stream_.Take();
  }

  // Milliseconds until held bytes count as keys as they stand; -1 when none are held.
  int HoldDeadline() const { return stream_.HoldDeadline(SystemMonotonicMs()); }

  void ExpireHeld() { stream_.ExpireHeld(SystemMonotonicMs()); }

  void End() {
    ended_ = true;
    stream_.ExpireAll();
  }

 private:
  void NoteError() {
    const int64_t now = SystemMonotonicMs();
    if (errorSince_ < 0) {
      errorSince_ = now;
    } else if (now - errorSince_ >= kErrorLastsMs) {
      End();
    }
  }
  void NoteFine() { errorSince_ = -1; }

  int fd_ = -1;
  bool ended_ = false;
  const KeyCalls* calls_ = nullptr;
  KeyStream stream_;
  int64_t errorSince_ = -1;  // when the present run of errors began; -1: none
};

// An exception that leaves a worker thread ends the process through std::terminate. Out of
// memory there ends it as it ends the main thread's run: the terminal restored, the one line on
// standard error and exit code 203. Anything else is a fault and aborts as before.
std::terminate_handler previousTerminate = nullptr;

void OnTerminate() {
  bool outOfMemory = false;
  if (const std::exception_ptr pending = std::current_exception()) {
    try {
      std::rethrow_exception(pending);
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    } catch (...) {
    }
  }
  if (outOfMemory) {
    RemoveNotedTemporary();
    RestoreTerminals();
    const std::string_view line = kOutOfMemoryLine;
    (void)!write(2, line.data(), line.size());
    (void)!write(2, "\n", 1);
    _exit(kOutOfMemory);
  }
  if (previousTerminate != nullptr) previousTerminate();
  abort();
}

class PosixPlatform : public LocalScreenPlatform {
 public:
  explicit PosixPlatform(KeyCalls calls) : calls_(std::move(calls)) {
    if (!calls_.poll)
      calls_.poll = [](struct pollfd* fds, nfds_t count, int timeout) {
        return ::poll(fds, count, timeout);
      };
    if (!calls_.read)
      calls_.read = [](int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); };
    environment_ = ProcessEnvironment();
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
    if (previousTerminate == nullptr) previousTerminate = std::set_terminate(OnTerminate);

    const bool inputTerminal = EnterRawMode(0);
    inputIsFile_ = InputIsFile(0);
    errorsHeld_ = isatty(2) != 0;
    utf8Output_ = ShowsUtf8(CharsetOf("VEXA_CHARSET"), isatty(1) && LocaleIsUtf8());
    // The caller's keys follow the character set of the caller's screen.
    remote_.Attach(0, inputTerminal, utf8Output_, &calls_);
    struct stat output;
    outputIsFile_ = fstat(1, &output) == 0 && S_ISREG(output.st_mode);
    outputIsTerminal_ = isatty(1) != 0;
    lineKind_ = KindOfOutput();
    struct stat errors;
    errorsOnLine_ =
        fstat(2, &errors) == 0 && errors.st_dev == output.st_dev && errors.st_ino == output.st_ino;
    lineTimeoutMs_ = LineTimeoutMs();

    local_.Open(getenv("VEXA_CONSOLE"));
    local_.SetCharset(CharsetOf("VEXA_CONSOLE_CHARSET"));
    // A console that is the caller's own terminal gives its keys on standard input only: read
    // twice, each key would go to whichever reader came first. Any other console terminal is
    // the sysop's keyboard, taken when first asked for (door mode), so that a run that never
    // reads it leaves that terminal as it was.
    keyboardOffered_ = local_.IsTerminal() &&
                       !(inputTerminal && SameTerminal(static_cast<int>(local_.Handle()), 0));
    // A console that is also standard output already shows all the caller gets: echoing there
    // too would show every line twice. Its keyboard is still read.
    screenShown_ = local_.IsOpen() && !(local_.IsTerminal() && isatty(1) &&
                                        SameTerminal(static_cast<int>(local_.Handle()), 1));
  }

  ~PosixPlatform() override {
    FlushOutput();
    RestoreTerminals();
    ForgetTerminals();  // the local screen's descriptor closes next
    WriteErrors(heldErrors_);
    if (lineFd_ >= 0) close(lineFd_);
  }

  bool OutputIsFile() override { return outputIsFile_; }
  bool OutputIsTerminal() override { return outputIsTerminal_; }

  // A log or a pipe gets the line at once, so a run killed later still leaves it there. A
  // terminal gets the lines once it is given back, after the report: in raw mode its line ends
  // would not return the cursor, and a line in the middle of the report would break it up.
  void SysopLine(std::string_view line) override {
    std::string text(line);
    text += '\n';
    if (errorsHeld_) {
      heldErrors_ += text;
    } else {
      WriteErrors(text);
    }
  }

  void SetDoorMode(bool door) override { doorMode_ = door; }

  void WriteOutput(std::string_view bytes) override {
    if (outputBroken_) return;
    if (utf8Output_) {
      // Drawn as the PC screen would: the sequences and line ends the program writes pass as
      // they are, and its other control characters (the chat's cursor marker) show as glyphs.
      // Control characters from the BBS's files never get here: they were made "?" before.
      AppendAsUtf8(output_, bytes, ControlGlyphs::kDraw);
    } else if (output_.empty() && bytes.size() >= kOutputFlushAt) {
      // A piece that would be written at once anyway is written from where it is, uncopied.
      WriteAll(bytes);
      local_.Flush();
      return;
    } else {
      output_.append(bytes);
    }
    if (output_.size() >= kOutputFlushAt) FlushOutput();
  }

  void FlushOutput() override {
    WriteAll(output_);
    output_.clear();
    local_.Flush();
  }

  void WriteAll(std::string_view bytes) {
    if (LineWatched()) {
      WriteWatched(bytes);
    } else {
      FlushWaiting(bytes);
    }
  }

  // Writes all the bytes, for as long as the line takes them (a file, or a sysop's pipe or
  // terminal).
  void FlushWaiting(std::string_view bytes) {
    size_t done = 0;
    while (!outputBroken_ && done < bytes.size()) {
      // After a hang-up nobody is on the line: a write that would wait for room could wait for
      // ever. Only a file (which never makes a writer wait) still gets the rest.
      if (HangUpReceived() && !outputIsFile_) {
        EndOutput();
        break;
      }
      const ssize_t n = write(1, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        struct pollfd entries[2] = {{1, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(entries, wakeFd_ >= 0 ? 2 : 1, 1000) < 0 && errno != EINTR) {
          SleepMs(kErrorRetryMs);  // never a spin, even when poll() fails
        }
      } else {
        // The caller is gone (EPIPE, EIO): nothing more can reach them and no key will come.
        EndOutput();
      }
    }
  }

  // The caller's line: a socket, or in door mode a pipe or terminal, watched for a caller who
  // stops reading while the line stays up.
  bool LineWatched() const {
    if (lineTimeoutMs_ <= 0 || outputBroken_) return false;
    return lineKind_ == LineKind::kSocket ||
           (doorMode_ && (lineKind_ == LineKind::kPipe || lineKind_ == LineKind::kTerminal));
  }

  // Writes without ever blocking, waiting in poll() for room; when the line has taken nothing
  // for the whole limit the caller counts as gone, as after a hang-up. A hang-up meanwhile ends
  // the wait at once.
  void WriteWatched(std::string_view bytes) {
    size_t done = 0;
    int64_t progressAt = SystemMonotonicMs();
    while (!outputBroken_ && done < bytes.size()) {
      if (HangUpReceived()) {
        EndOutput();
        break;
      }
      const ssize_t n = WriteWithoutWaiting(bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
        progressAt = SystemMonotonicMs();
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        const int64_t left = progressAt + lineTimeoutMs_ - SystemMonotonicMs();
        if (left <= 0) {
          EndOutput();  // the line takes nothing: the caller is as good as gone
          break;
        }
        struct pollfd entries[2] = {{1, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
        const int wait = static_cast<int>(std::min<int64_t>(left, 1000));
        if (poll(entries, wakeFd_ >= 0 ? 2 : 1, wait) < 0 && errno != EINTR) {
          SleepMs(kErrorRetryMs);
        }
      } else {
        EndOutput();
      }
    }
  }

  // One write that never blocks, whatever the line's own mode: a socket is sent to with
  // MSG_DONTWAIT; a pipe or terminal is written through a descriptor of this process's own,
  // opened non-blocking, so the line's shared mode (which the BBS may rely on) stays as it is.
  // Where no such descriptor can be had, a small piece is written once poll() says there is
  // room.
  ssize_t WriteWithoutWaiting(const char* bytes, size_t size) {
    if (lineKind_ == LineKind::kSocket) {
      return send(1, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    if (lineFd_ == -1) {
      lineFd_ = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (lineFd_ < 0 && lineKind_ == LineKind::kTerminal) {
        if (const char* name = ttyname(1)) {
          lineFd_ = open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        }
      }
      if (lineFd_ < 0) lineFd_ = -2;  // none to be had: asked no more
    }
    if (lineFd_ >= 0) return write(lineFd_, bytes, size);
    struct pollfd entry {
      1, POLLOUT, 0
    };
    if (poll(&entry, 1, 0) <= 0) {
      errno = EAGAIN;
      return -1;
    }
    return write(1, bytes, std::min<size_t>(size, kSmallWrite));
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
  bool RemoteInputIsFile() override { return inputIsFile_; }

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
    const int64_t deadline = timeoutMs < 0 ? -1 : SystemMonotonicMs() + timeoutMs;
    KeySource* const sources[2] = {&remote_, &keyboard_};
    for (;;) {
      if (HungUp() || remote_.HasKey() || keyboard_.HasKey() || remote_.Ended()) return;
      int wait = deadline < 0
                     ? -1
                     : static_cast<int>(std::max<int64_t>(0, deadline - SystemMonotonicMs()));
      const auto sooner = [&wait](int limit) {
        if (limit >= 0 && (wait < 0 || limit < wait)) wait = limit;
      };
      bool failing = false;
      for (const KeySource* source : sources) {
        sooner(source->HoldDeadline());
        failing = failing || (source->Active() && source->Failing());
      }
      // A source in error is left out of the poll (it could wake it at once, again and again)
      // and tried on its own after a pause.
      if (failing) sooner(kErrorRetryMs);
      struct pollfd entries[3];
      KeySource* owners[3] = {nullptr, nullptr, nullptr};
      nfds_t count = 0;
      for (KeySource* source : sources) {
        if (!source->Active() || source->Failing()) continue;
        entries[count] = {source->Fd(), POLLIN, 0};
        owners[count++] = source;
      }
      if (wakeFd_ >= 0) entries[count++] = {wakeFd_, POLLIN, 0};
      if (count == 0 && wait < 0) return;  // nothing that could ever wake the wait
      const int n = calls_.poll(entries, count, wait);
      if (n > 0) {
        for (nfds_t i = 0; i < count; ++i) {
          if (owners[i] != nullptr) owners[i]->Take(entries[i].revents);
        }
      } else if (n < 0 && errno != EINTR) {
        // The poll as a whole failed: each source is asked on its own, so that the one in error
        // is found, and the wait pauses rather than trying again at once.
        for (KeySource* owner : owners) {
          if (owner != nullptr) owner->Retry();
        }
        SleepMs(wait < 0 ? kErrorRetryMs : std::min(wait, kErrorRetryMs));
      }
      for (KeySource* source : sources) {
        if (source->Active() && source->Failing()) source->Retry();
        source->ExpireHeld();
      }
      if (remote_.HasKey() || keyboard_.HasKey() || HungUp() || remote_.Ended()) return;
      if (deadline >= 0 && SystemMonotonicMs() >= deadline) return;
    }
  }

  DateTime Now() override { return SystemNow(); }

  int64_t MonotonicMs() override { return SystemMonotonicMs(); }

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
  // How long a write to the caller's line may make no progress before the line counts as
  // dropped: VEXA_LINE_TIMEOUT in whole seconds, 0 for never; three minutes when unset. A value
  // that is none is told of as the character sets' are.
  int64_t LineTimeoutMs() {
    const char* value = getenv("VEXA_LINE_TIMEOUT");
    const std::optional<int64_t> limit = LineTimeoutOfSetting(value == nullptr ? "" : value);
    if (limit) return *limit;
    SysopLine("vexa: VEXA_LINE_TIMEOUT=" + std::string(value) +
              " is not a number of seconds: 180 is used");
    return kDefaultLineTimeoutMs;
  }

  // A character-set variable's value; one that is none of the three is told of, and auto used.
  Charset CharsetOf(const char* variable) {
    const char* value = getenv(variable);
    const std::optional<Charset> charset = CharsetOfSetting(value == nullptr ? "" : value);
    if (charset) return *charset;
    SysopLine(std::string("vexa: ") + variable + "=" + value +
              " is not cp437, utf8 or auto: auto is used");
    return Charset::kAuto;
  }

  void WriteErrors(const std::string& text) {
    // Standard error that is the caller's own line (a door's 2>&1) is written as the report is,
    // never waiting on a caller who stopped reading, and not at all once the line is dropped.
    if (errorsOnLine_ && !outputIsFile_) {
      if (LineWatched()) WriteWatched(text);
      if (LineWatched() || outputBroken_) return;
    }
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(2, text.data() + done, text.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        return;  // standard error is gone or full: nothing else can take the line
      }
    }
  }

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
    if (EnterRawMode(static_cast<int>(local_.Handle())))
      keyboard_.Attach(static_cast<int>(local_.Handle()), true, local_.IsUtf8(), &calls_);
  }

  KeyCalls calls_;
  bool inputIsFile_ = false;
  bool keyboardOffered_ = false;  // the console may serve as the local keyboard, not taken yet
  bool utf8Output_ = false;
  bool outputBroken_ = false;
  bool outputIsFile_ = false;
  bool outputIsTerminal_ = false;
  bool errorsHeld_ = false;  // standard error is a terminal: its lines wait for the end
  std::string heldErrors_;
  bool doorMode_ = false;
  bool errorsOnLine_ = false;  // standard error is the same file as standard output
  LineKind lineKind_ = LineKind::kOther;
  int64_t lineTimeoutMs_ = 0;
  int lineFd_ = -1;  // the line's own non-blocking descriptor; -2: none can be had
  int wakeFd_ = -1;
  KeySource remote_;
  KeySource keyboard_;
  std::mt19937 random_{5489u};
};

}  // namespace

std::vector<std::string> ProcessEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
  }
  return environment;
}

std::unique_ptr<Platform> MakeHostPlatform() {
  return std::make_unique<PosixPlatform>(KeyCalls{});
}

std::unique_ptr<Platform> MakePosixPlatform(KeyCalls calls) {
  return std::make_unique<PosixPlatform>(std::move(calls));
}

}  // namespace vexa::platform
