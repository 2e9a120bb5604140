// The built vexa.exe started on Windows: CreateProcess with pipes for its standard handles, each
// read or written by a thread of its own, so no pipe can fill up and stall the run.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vexa::testing {

// The words of a command line, each quoted as the C runtime splits them again.
inline std::string QuotedCommandLine(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += '"';
    size_t slashes = 0;
    for (char c : word) {
      if (c == '\\') {
        ++slashes;
        continue;
      }
      // Backslashes before a quote are doubled, and the quote escaped.
      line.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
      slashes = 0;
      line += c;
    }
    line.append(slashes * 2, '\\');
    line += '"';
  }
  return line;
}

// One end of a pipe for the child (inherited) and one for the test (not).
struct ChildPipe {
  HANDLE child = INVALID_HANDLE_VALUE;
  HANDLE ours = INVALID_HANDLE_VALUE;
  bool Make(bool childReads) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0)) return false;
    child = childReads ? read : write;
    ours = childReads ? write : read;
    SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
    return true;
  }
};

inline void CloseIfOpen(HANDLE& handle) {
  if (handle != INVALID_HANDLE_VALUE && handle != nullptr) CloseHandle(handle);
  handle = INVALID_HANDLE_VALUE;
}

// The environment of a run: a minimal one (what Windows itself needs, TZ when the test has
// it), the test's entries, and no local screen unless one is asked for.
inline std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (const char* name : {"SystemRoot", "SystemDrive", "TEMP", "TMP", "TZ"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  bool consoleGiven = false;
  for (const std::string& entry : extra) {
    env.push_back(entry);
    consoleGiven = consoleGiven || entry.rfind("VEXA_CONSOLE=", 0) == 0;
  }
  if (!consoleGiven) env.push_back("VEXA_CONSOLE=");
  return env;
}

// Starts vexa.exe with the words, the environment entries and the standard handles given (the
// child's ends, inherited); the process handle, or nullptr when it could not start.
inline HANDLE StartChild(const std::vector<std::string>& args, const std::vector<std::string>& env,
                         const std::string& workDir, HANDLE input, HANDLE output, HANDLE error) {
  std::vector<std::string> words = {VEXA_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  std::string line = QuotedCommandLine(words);
  std::string block;
  for (const std::string& entry : env) block += entry + '\0';
  block += '\0';
  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = input;
  start.hStdOutput = output;
  start.hStdError = error;
  PROCESS_INFORMATION process{};
  // No console of its own: the run must not find the test's console as a local screen.
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, block.data(),
                      workDir.empty() ? nullptr : workDir.c_str(), &start, &process)) {
    return nullptr;
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

// A pipe read to its end on a thread; what came so far can be waited for.
class PipeReader {
 public:
  explicit PipeReader(HANDLE pipe) : pipe_(pipe), thread_([this] { Read(); }) {}
  ~PipeReader() {
    Finish();
    CloseIfOpen(pipe_);
  }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

  // Waits until the text came, the pipe ended or the time is up; true when it came.
  bool WaitFor(const std::string& text, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      return bytes_.find(text) != std::string::npos || ended_;
    }) && bytes_.find(text) != std::string::npos;
  }
  std::string Bytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
  }
  // Waits for the end of the pipe (the process and all it started have closed it).
  void Finish() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Read() {
    char block[4096];
    DWORD n = 0;
    while (ReadFile(pipe_, block, sizeof block, &n, nullptr) && n > 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      bytes_.append(block, n);
      changed_.notify_all();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }

  HANDLE pipe_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string bytes_;
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace vexa::testing
