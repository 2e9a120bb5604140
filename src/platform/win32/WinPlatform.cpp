// The platform on Windows. Output is collected in one buffer and written in large pieces to
// standard output; the caller's keys come from standard input through a reader thread, so a
// pipe, a file and the console are waited for alike; the console is put in raw mode with
// virtual-terminal input and output, and given back as it was on every way out.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "platform/Charset.h"
#include "platform/Cp437.h"
#include "platform/Host.h"
#include "platform/KeyStream.h"
#include "platform/LineTimeout.h"
#include "platform/LocalScreenPlatform.h"
#include "platform/SystemClock.h"
#include "platform/win32/WinFiles.h"

namespace vexa::platform {
namespace {

constexpr size_t kOutputFlushAt = 65536;
constexpr DWORD kReadBlock = 4096;
constexpr DWORD kWatchedPiece = 4096;
constexpr DWORD kCancelWaitMs = 100;

// The consoles' modes and code pages as found, put back at the end. At file scope because the
// console's control handler, which runs on a thread of its own, reaches nothing else.
struct SavedConsole {
  HANDLE input = INVALID_HANDLE_VALUE;
  DWORD inputMode = 0;
  HANDLE output = INVALID_HANDLE_VALUE;
  DWORD outputMode = 0;
  UINT inputCodePage = 0;
  UINT outputCodePage = 0;
};
SavedConsole saved;
std::mutex savedMutex;

void RestoreConsole() {
  std::lock_guard<std::mutex> lock(savedMutex);
  if (saved.input != INVALID_HANDLE_VALUE) SetConsoleMode(saved.input, saved.inputMode);
  if (saved.output != INVALID_HANDLE_VALUE) SetConsoleMode(saved.output, saved.outputMode);
  if (saved.inputCodePage != 0) SetConsoleCP(saved.inputCodePage);
  if (saved.outputCodePage != 0) SetConsoleOutputCP(saved.outputCodePage);
  saved = SavedConsole{};
}

// Ctrl-C, Ctrl-Break, the window closed, a log-off or shut-down: the console is given back, a
// write-back under way is let finish (so no temporary file stays), and the process then ends as
// Windows ends it.
BOOL WINAPI OnConsoleEvent(DWORD) {
  RestoreConsole();
  while (WriteBackInProgress()) Sleep(10);
  return FALSE;
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

// Raw input: no line editing, no echo, Ctrl-C a key like any other; the cursor and function
// keys come as the escape sequences the key decoder knows.
void EnterRawInput(HANDLE input) {
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) return;
  {
    std::lock_guard<std::mutex> lock(savedMutex);
    if (saved.input == INVALID_HANDLE_VALUE) {
      saved.input = input;
      saved.inputMode = mode;
    }
  }
  mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
  SetConsoleMode(input, mode | ENABLE_VIRTUAL_TERMINAL_INPUT);
}

// Output that shows the program's ANSI colours and moves itself, in the given code page.
void EnterVirtualTerminal(HANDLE output, UINT codePage) {
  DWORD mode = 0;
  if (!GetConsoleMode(output, &mode)) return;
  {
    std::lock_guard<std::mutex> lock(savedMutex);
    if (saved.output == INVALID_HANDLE_VALUE) {
      saved.output = output;
      saved.outputMode = mode;
      saved.outputCodePage = GetConsoleOutputCP();
      saved.inputCodePage = GetConsoleCP();
    }
  }
  SetConsoleMode(output, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                             DISABLE_NEWLINE_AUTO_RETURN);
  SetConsoleOutputCP(codePage);
  SetConsoleCP(codePage);
}

// What the reader threads share with the platform: their bytes, whether they ended, and one
// condition to wake the wait. Held by the threads too, which are never joined: a thread in a
// blocking read ends with the process.
struct Inbox {
  std::mutex mutex;
  std::condition_variable arrived;
  struct Source {
    std::string bytes;
    bool ended = false;
  };
  Source sources[2];
};

void ReadInto(std::shared_ptr<Inbox> inbox, int source, HANDLE handle) {
  char block[kReadBlock];
  for (;;) {
    DWORD n = 0;
    const BOOL ok = ReadFile(handle, block, kReadBlock, &n, nullptr);
    std::lock_guard<std::mutex> lock(inbox->mutex);
    if (!ok || n == 0) {
      // End of file, a closed pipe, a broken line: no key will come any more. (A console gives
      // no end in raw mode.)
      if (!ok || !IsConsole(handle)) {
        inbox->sources[source].ended = true;
        inbox->arrived.notify_all();
        return;
      }
      continue;
    }
    inbox->sources[source].bytes.append(block, n);
    inbox->arrived.notify_all();
  }
}

// The value of a variable in the environment block; nullptr when it is not there. (An empty
// value counts: VEXA_CONSOLE= means no local screen.)
const char* Variable(const std::vector<std::string>& environment, std::string_view name) {
  for (const std::string& entry : environment) {
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
        entry[name.size()] == '=') {
      return entry.c_str() + name.size() + 1;
    }
  }
  return nullptr;
}

class WinPlatform : public LocalScreenPlatform {
 public:
  WinPlatform() : inbox_(std::make_shared<Inbox>()) {
    environment_ = ProcessEnvironment();
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    atexit(RestoreConsole);
    input_ = GetStdHandle(STD_INPUT_HANDLE);
    output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    const bool inputConsole = IsConsole(input_);
    const bool outputConsole = IsConsole(output_);
    outputIsTerminal_ = outputConsole;
    outputIsPipe_ = output_ != nullptr && output_ != INVALID_HANDLE_VALUE &&
                    GetFileType(output_) == FILE_TYPE_PIPE;
    outputIsFile_ = output_ != nullptr && output_ != INVALID_HANDLE_VALUE &&
                    GetFileType(output_) == FILE_TYPE_DISK;
    const DWORD inputType = input_ == nullptr || input_ == INVALID_HANDLE_VALUE
                                ? FILE_TYPE_UNKNOWN
                                : GetFileType(input_);
    // NUL is a character device that is no console; a disk file is a file of answers.
    inputIsFile_ = inputType == FILE_TYPE_DISK || (inputType == FILE_TYPE_CHAR && !inputConsole);
    // On Windows the console shows PC characters itself in code page 437: "auto" sends them as
    // they are; UTF-8 only when asked for.
    utf8Output_ = ShowsUtf8(CharsetOf("VEXA_CHARSET"), false);
    if (outputConsole) EnterVirtualTerminal(output_, utf8Output_ ? CP_UTF8 : 437);
    if (inputConsole) EnterRawInput(input_);
    remote_.Configure(inputConsole, utf8Output_);
    // A console is read by a thread that waits in its reads; a pipe is asked what it holds
    // (PeekNamedPipe) and read only that; a file or NUL is read as the keys are wanted, as it
    // never makes a reader wait.
    if (inputConsole) {
      remoteKind_ = InputKind::kConsole;
      StartReader(kRemote, input_);
    } else if (inputType == FILE_TYPE_PIPE) {
      remoteKind_ = InputKind::kPipe;
    } else if (inputIsFile_) {
      remoteKind_ = InputKind::kFile;
    } else {
      inbox_->sources[kRemote].ended = true;
    }
    lineTimeoutMs_ = LineTimeoutMs();
    local_.Open(Variable(environment_, "VEXA_CONSOLE"));
    local_.SetCharset(CharsetOf("VEXA_CONSOLE_CHARSET"));
    // The console that is the caller's own gives its keys on standard input only, and shows
    // what the caller gets already; any other console is the sysop's screen and keyboard.
    const bool consoleIsCallers = local_.IsTerminal() && (inputConsole || outputConsole);
    keyboardOffered_ = local_.IsTerminal() && !inputConsole;
    screenShown_ = local_.IsOpen() && !consoleIsCallers;
    if (local_.IsTerminal() && !outputConsole) {
      EnterVirtualTerminal(reinterpret_cast<HANDLE>(local_.Handle()), 437);
    }
  }

  ~WinPlatform() override {
    FlushOutput();
    RestoreConsole();
  }

  void WriteOutput(std::string_view bytes) override {
    if (outputBroken_) return;
    if (utf8Output_) {
      AppendAsUtf8(output_bytes_, bytes, ControlGlyphs::kDraw);
    } else {
      output_bytes_.append(bytes);
    }
    if (output_bytes_.size() >= kOutputFlushAt) FlushOutput();
  }

  void FlushOutput() override {
    size_t done = 0;
    const bool watched = LineWatched();
    while (!outputBroken_ && done < output_bytes_.size()) {
      DWORD n = 0;
      // A watched line is written in small pieces, each of which must be taken in time.
      const DWORD chunk = static_cast<DWORD>(
          std::min<size_t>(output_bytes_.size() - done, watched ? kWatchedPiece : 1 << 20));
      const bool written =
          watched ? WriteInTime(output_bytes_.data() + done, chunk, n)
                  : WriteFile(output_, output_bytes_.data() + done, chunk, &n, nullptr) != 0;
      if (!written || n == 0) {
        // The caller is gone (a closed pipe, no standard output): nothing more can reach them
        // and no key will come.
        outputBroken_ = true;
        std::lock_guard<std::mutex> lock(inbox_->mutex);
        inbox_->sources[kRemote].ended = true;
        break;
      }
      done += n;
    }
    output_bytes_.clear();
    local_.Flush();
  }

  void SetDoorMode(bool door) override { doorMode_ = door; }

  bool OutputIsFile() override { return outputIsFile_; }
  bool OutputIsTerminal() override { return outputIsTerminal_; }

  bool RemoteInputReady() override {
    Collect();
    return remote_.HasKey();
  }
  int ReadRemoteKey() override {
    Collect();
    return remote_.Take();
  }
  bool RemoteInputEnded() override {
    Collect();
    return ended_[kRemote] && !remote_.HasKey();
  }
  bool RemoteInputIsFile() override { return inputIsFile_; }

  bool HasLocalKeyboard() override {
    TakeKeyboard();
    Collect();
    return keyboardTaken_ && !(ended_[kKeyboard] && !keyboard_.HasKey());
  }
  bool LocalKeyPressed() override {
    TakeKeyboard();
    Collect();
    return keyboard_.HasKey();
  }
  int ReadLocalKey() override {
    TakeKeyboard();
    Collect();
    return keyboard_.Take();
  }

  void WaitForKeys(int timeoutMs) override {
    FlushOutput();
    const int64_t deadline = timeoutMs < 0 ? -1 : SystemMonotonicMs() + timeoutMs;
    for (;;) {
      Collect();
      if (remote_.HasKey() || keyboard_.HasKey() || ended_[kRemote]) return;
      const int64_t now = SystemMonotonicMs();
      int64_t wait = deadline < 0 ? -1 : std::max<int64_t>(0, deadline - now);
      for (const KeyStream* stream : {&remote_, &keyboard_}) {
        const int hold = stream->HoldDeadline(now);
        if (hold >= 0 && (wait < 0 || hold < wait)) wait = hold;
      }
      if (wait == 0) {
        Collect();
        return;
      }
      // A pipe cannot be waited on: it is asked again after a short sleep, so the wait never
      // spins. The readers' threads wake the wait at once.
      if (remoteKind_ == InputKind::kPipe && !ended_[kRemote] && (wait < 0 || wait > kPipeNapMs)) {
        wait = kPipeNapMs;
      }
      std::unique_lock<std::mutex> lock(inbox_->mutex);
      const auto news = [this] { return !AllSeen(); };
      if (wait < 0) {
        inbox_->arrived.wait(lock, news);
      } else {
        inbox_->arrived.wait_for(lock, std::chrono::milliseconds(wait), news);
      }
      lock.unlock();
      Collect();
      if (remote_.HasKey() || keyboard_.HasKey() || ended_[kRemote]) return;
      if (deadline >= 0 && SystemMonotonicMs() >= deadline) return;
    }
  }

  DateTime Now() override { return SystemNow(); }
  int64_t MonotonicMs() override { return SystemMonotonicMs(); }

  void SeedRandom() override {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    random_.seed(static_cast<uint32_t>(counter.QuadPart) ^ static_cast<uint32_t>(GetTickCount64()) ^
                 (GetCurrentProcessId() << 16));
  }

  int Random(int range) override {
    if (range <= 0) return 0;
    return std::uniform_int_distribution<int>(0, range - 1)(random_);
  }

  const std::vector<std::string>& EnvironmentBlock() override { return environment_; }

 private:
  enum class InputKind { kNone, kConsole, kPipe, kFile };
  static constexpr int kPipeNapMs = 10;
  static constexpr int kRemote = 0;
  static constexpr int kKeyboard = 1;

  // In door mode a pipe on standard output is the caller's line: a write it takes nothing of
  // for VEXA_LINE_TIMEOUT counts as the line dropped, as after a hang-up.
  bool LineWatched() const {
    return lineTimeoutMs_ > 0 && !outputBroken_ && doorMode_ && outputIsPipe_;
  }

  // Writes on a thread of its own, so the wait for it can end. A write still waiting at the
  // limit is cancelled, and left to end with the process where the system cannot cancel it: it
  // owns its copy of the bytes. False when the write failed or was given up.
  bool WriteInTime(const char* bytes, DWORD size, DWORD& written) {
    struct Write {
      HANDLE output;
      std::string bytes;
      DWORD written = 0;
      BOOL ok = FALSE;
      std::atomic<int> owners{2};  // the writing thread and this call
      void Leave() {
        if (--owners == 0) delete this;
      }
    };
    Write* write = new Write{output_, std::string(bytes, size)};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* data) -> DWORD {
          Write* w = static_cast<Write*>(data);
          w->ok = WriteFile(w->output, w->bytes.data(), static_cast<DWORD>(w->bytes.size()),
                            &w->written, nullptr);
          w->Leave();
          return 0;
        },
        write, 0, nullptr);
    if (thread == nullptr) {
      delete write;
      return WriteFile(output_, bytes, size, &written, nullptr) != 0;
    }
    bool done = WaitForSingleObject(thread, static_cast<DWORD>(lineTimeoutMs_)) == WAIT_OBJECT_0;
    if (!done) {
      CancelSynchronousIo(thread);
      WaitForSingleObject(thread, kCancelWaitMs);
    } else {
      written = write->written;
      done = write->ok != 0;
    }
    CloseHandle(thread);
    write->Leave();
    return done;
  }

  int64_t LineTimeoutMs() {
    const char* value = Variable(environment_, "VEXA_LINE_TIMEOUT");
    const std::optional<int64_t> limit = LineTimeoutOfSetting(value == nullptr ? "" : value);
    if (limit) return *limit;
    SysopLine("vexa: VEXA_LINE_TIMEOUT=" + std::string(value) +
              " is not a number of seconds: 180 is used");
    return kDefaultLineTimeoutMs;
  }

  // A character-set variable's setting; a value the host refuses is said to the sysop, and auto
  // is used.
  Charset CharsetOf(std::string_view name) {
    const char* value = Variable(environment_, name);
    const std::optional<Charset> charset = CharsetOfSetting(value == nullptr ? "" : value);
    if (charset) return *charset;
    SysopLine("vexa: " + std::string(name) + "=" + value +
              " is not cp437, utf8 or auto: auto is used");
    return Charset::kAuto;
  }

  void StartReader(int source, HANDLE handle) {
    try {
      std::thread(ReadInto, inbox_, source, handle).detach();
    } catch (const std::system_error&) {
      inbox_->sources[source].ended = true;  // no thread to be had: no keys from it
    }
  }

  // The console's keyboard, taken when first asked for (door mode), so that a run that never
  // reads it leaves it as it was.
  void TakeKeyboard() {
    if (!keyboardOffered_) return;
    keyboardOffered_ = false;
    HANDLE keyboard =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (!IsConsole(keyboard)) {
      if (keyboard != INVALID_HANDLE_VALUE) CloseHandle(keyboard);
      return;
    }
    EnterRawInput(keyboard);
    keyboard_.Configure(true, false);
    keyboardTaken_ = true;
    StartReader(kKeyboard, keyboard);
  }

  // True when every byte and end the readers gave has been taken (the inbox's lock held).
  bool AllSeen() const {
    for (int i = 0; i < 2; ++i) {
      if (!inbox_->sources[i].bytes.empty() || inbox_->sources[i].ended != ended_[i]) return false;
    }
    return true;
  }

  // Reads what a pipe holds, or a block of a file when no key is waiting, without waiting; the
  // end of either (or a failure) ends the caller's input.
  void ReadRemoteDirectly(std::string& bytes) {
    char block[kReadBlock];
    DWORD wanted = kReadBlock;
    if (remoteKind_ == InputKind::kPipe) {
      DWORD waiting = 0;
      if (!PeekNamedPipe(input_, nullptr, 0, nullptr, &waiting, nullptr)) {
        EndRemote();
        return;
      }
      if (waiting == 0) return;
      wanted = std::min(wanted, waiting);
    } else if (remote_.HasKey()) {
      return;
    }
    DWORD n = 0;
    if (!ReadFile(input_, block, wanted, &n, nullptr) || n == 0) {
      EndRemote();
      return;
    }
    bytes.append(block, n);
  }

  void EndRemote() {
    ended_[kRemote] = true;
    std::lock_guard<std::mutex> lock(inbox_->mutex);
    inbox_->sources[kRemote].ended = true;
  }

  // Takes what the readers have brought into the key streams.
  void Collect() {
    std::string bytes[2];
    {
      std::lock_guard<std::mutex> lock(inbox_->mutex);
      for (int i = 0; i < 2; ++i) {
        bytes[i].swap(inbox_->sources[i].bytes);
        ended_[i] = inbox_->sources[i].ended;
      }
    }
    if (remoteKind_ == InputKind::kPipe || remoteKind_ == InputKind::kFile) {
      if (!ended_[kRemote]) ReadRemoteDirectly(bytes[kRemote]);
    }
    const int64_t now = SystemMonotonicMs();
    KeyStream* streams[2] = {&remote_, &keyboard_};
    for (int i = 0; i < 2; ++i) {
      if (!bytes[i].empty()) streams[i]->Feed(bytes[i], now);
      if (ended_[i]) {
        streams[i]->ExpireAll();
      } else {
        streams[i]->ExpireHeld(now);
      }
    }
  }

  std::shared_ptr<Inbox> inbox_;
  std::vector<std::string> environment_;
  std::string output_bytes_;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE output_ = INVALID_HANDLE_VALUE;
  bool inputIsFile_ = false;
  bool utf8Output_ = false;
  bool outputBroken_ = false;
  bool outputIsFile_ = false;
  bool outputIsTerminal_ = false;
  bool outputIsPipe_ = false;
  bool doorMode_ = false;
  int64_t lineTimeoutMs_ = 0;
  bool keyboardOffered_ = false;
  bool keyboardTaken_ = false;
  bool ended_[2] = {false, false};
  InputKind remoteKind_ = InputKind::kNone;
  KeyStream remote_;
  KeyStream keyboard_;
  std::mt19937 random_{5489u};
};

// Standard input, output and error in binary mode from the start, as on every other host: a
// line the program ends with "\n" (--help, standard error) stays one byte.
const bool kBinaryStandardStreams = [] {
  for (int fd : {0, 1, 2}) _setmode(fd, _O_BINARY);
  return true;
}();

}  // namespace

std::vector<std::string> ProcessEnvironment() {
  std::vector<std::string> environment;
  char* block = GetEnvironmentStringsA();
  if (block == nullptr) return environment;
  for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) {
    // Entries that start with "=" are the shell's note of each drive's directory, no variable.
    if (entry[0] != '=') environment.emplace_back(entry);
  }
  FreeEnvironmentStringsA(block);
  return environment;
}

std::unique_ptr<Platform> MakeHostPlatform() {
  return std::make_unique<WinPlatform>();
}

}  // namespace vexa::platform
