// The built vexa started in the background, for tests that act while it runs: they read its
// output up to a point (the handshake), type keys, signal it, and then wait for its end.
#pragma once

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "RunVexa.h"

namespace vexa::testing {

#ifdef _WIN32

// On Windows: vexa.exe started with CreateProcess and pipes; standard error goes to NUL.
class VexaProcess {
 public:
  VexaProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
              const std::string& workDir, bool keepInput) {
    ChildPipe in, out;
    if (!in.Make(true) || !out.Make(false)) return;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE null = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr);
    process_ = StartChild(args, ChildEnvironment(env), workDir, in.child, out.child, null);
    CloseIfOpen(null);
    CloseIfOpen(in.child);
    CloseIfOpen(out.child);
    in_ = in.ours;
    reader_ = std::make_unique<PipeReader>(out.ours);
    if (!keepInput) CloseInput();
  }
  ~VexaProcess() {
    if (process_ != nullptr && !waited_) {
      TerminateProcess(process_, 1);
      Wait();
    }
    CloseInput();
    reader_.reset();
    if (process_ != nullptr) CloseHandle(process_);
  }
  VexaProcess(const VexaProcess&) = delete;
  VexaProcess& operator=(const VexaProcess&) = delete;

  int pid() const { return process_ == nullptr ? -1 : static_cast<int>(GetProcessId(process_)); }
  const std::string& output() {
    if (reader_) output_ = reader_->Bytes();
    return output_;
  }

  bool ReadUntil(const std::string& text, int timeoutMs) {
    return reader_ && reader_->WaitFor(text, timeoutMs);
  }
  void Type(const std::string& keys) {
    DWORD n = 0;
    if (in_ != INVALID_HANDLE_VALUE &&
        !::WriteFile(in_, keys.data(), static_cast<DWORD>(keys.size()), &n, nullptr)) {
      CloseInput();
    }
  }
  void CloseInput() { CloseIfOpen(in_); }
  int Wait() {
    if (!waited_ && process_ != nullptr) {
      WaitForSingleObject(process_, INFINITE);
      Ended();
    }
    return exitCode_;
  }
  bool HasEnded() {
    if (waited_) return true;
    if (process_ == nullptr || WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) return false;
    Ended();
    return true;
  }
  int endSignal() const { return 0; }

 private:
  void Ended() {
    waited_ = true;
    DWORD code = 0;
    exitCode_ = GetExitCodeProcess(process_, &code) ? static_cast<int>(code) : -1;
  }

  HANDLE process_ = nullptr;
  HANDLE in_ = INVALID_HANDLE_VALUE;
  std::unique_ptr<PipeReader> reader_;
  bool waited_ = false;
  int exitCode_ = -1;
  std::string output_;
};

#else

class VexaProcess {
 public:
  // Starts vexa with the words and environment ("NAME=value", added to a minimal one), in the
  // directory given; standard input stays open until CloseInput when keepInput is set.
  VexaProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
              const std::string& workDir, bool keepInput) {
    int inPipe[2], outPipe[2];
    if (pipe(inPipe) != 0 || pipe(outPipe) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(inPipe[0], 0);
      dup2(outPipe[1], 1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], null}) close(fd);
      setsid();
      if (chdir(workDir.c_str()) != 0) _exit(126);
      std::vector<std::string> envStrings = {"PATH=/usr/bin:/bin", "VEXA_CONSOLE="};
      for (const std::string& entry : env) envStrings.push_back(entry);
      ExecVexa(args, std::move(envStrings));
    }
    close(inPipe[0]);
    close(outPipe[1]);
    ::signal(SIGPIPE, SIG_IGN);
    in_ = inPipe[1];
    out_ = outPipe[0];
    if (!keepInput) CloseInput();
  }
  ~VexaProcess() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      Wait();
    }
    CloseInput();
    if (out_ >= 0) close(out_);
  }
  VexaProcess(const VexaProcess&) = delete;
  VexaProcess& operator=(const VexaProcess&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }

  // Reads standard output until it holds the text or the time is up; true when it does.
  bool ReadUntil(const std::string& text, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (output_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0 || out_ < 0) return false;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) {
        close(out_);
        out_ = -1;
        return false;
      }
      output_.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }
  void Type(const std::string& keys) {
    if (in_ >= 0 && write(in_, keys.data(), keys.size()) < 0) CloseInput();
  }
  void CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  // Waits for the end; the exit code, or -1 when a signal ended it (then in endSignal).
  int Wait() {
    if (!waited_) {
      int status = 0;
      waitpid(pid_, &status, 0);
      Ended(status);
    }
    return exitCode_;
  }
  // True once the process has ended; does not wait.
  bool HasEnded() {
    if (waited_) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    Ended(status);
    return true;
  }
  int endSignal() const { return signal_; }

 private:
  void Ended(int status) {
    waited_ = true;
    signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  bool waited_ = false;
  int signal_ = 0;
  int exitCode_ = -1;
  std::string output_;
};

#endif

}  // namespace vexa::testing
