// Runs the built vexa binary as a BBS batch file would: chosen arguments, environment and
// standard input; collects standard output, standard error and the exit code.
#pragma once

#ifdef _WIN32
#include "WinChild.h"
#else
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"

namespace vexa::testing {

struct VexaResult {
  std::string out;
  std::string err;
  int exitCode = -1;  // -1 when it did not exit normally (killed, timed out)
  bool timedOut = false;
  int signal = 0;  // the signal that ended it, 0 when it exited
};

struct VexaRun {
  std::vector<std::string> args;
  std::vector<std::string> env;  // "NAME=value", added to a minimal environment
  std::string input;             // written to standard input, which is then closed
  bool keepInputOpen = false;    // leave standard input open (silent) until the program ends
  std::string inputPath;         // when set, standard input is this file (/dev/null, a file of
                                 // keys) instead of a pipe, and input is not used
  std::string workDir;           // current directory; empty: unchanged
  bool asNobody = false;  // when run by root, drop to the user nobody (file permissions bite)
  int timeoutMs = 20000;
  int signalNumber = 0;  // sent to the program once it has written its first output
  // Run in the child just before it becomes vexa (resource limits, say).
  std::function<void()> inChild;
  // Run in the test with the child's process id before the child becomes vexa, so a test can
  // prepare what depends on the id; the child waits until it returns.
  std::function<void(pid_t)> beforeStart;
};

// The CR LF lines of a BBS text file in sorted order, to compare files whose line order may
// change (Define and Stamp entries flip on every write-back); a last line without its line end
// is marked so.
inline std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  if (start < text.size()) lines.push_back(text.substr(start) + " (not ended)");
  std::sort(lines.begin(), lines.end());
  return lines;
}

#ifdef _WIN32

// On Windows: vexa.exe started with CreateProcess, its output read through pipes. Signals,
// another user and code run in the child have no Windows form: a test that needs them is
// skipped there.
inline VexaResult RunVexa(const VexaRun& request) {
  VexaResult result;
  ChildPipe in, out, err;
  if (!in.Make(true) || !out.Make(false) || !err.Make(false)) return result;
  HANDLE input = in.child;
  if (!request.inputPath.empty()) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const std::string path = request.inputPath == "/dev/null" ? "NUL" : request.inputPath;
    input = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                        OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) return result;
  }
  HANDLE process = StartChild(request.args, ChildEnvironment(request.env), request.workDir, input,
                              out.child, err.child);
  if (input != in.child) CloseIfOpen(input);
  CloseIfOpen(in.child);
  CloseIfOpen(out.child);
  CloseIfOpen(err.child);
  if (process == nullptr) {
    CloseIfOpen(in.ours);
    CloseIfOpen(out.ours);
    CloseIfOpen(err.ours);
    result.exitCode = 127;
    return result;
  }
  std::thread writer([&] {
    DWORD n = 0;
    size_t written = 0;
    while (written < request.input.size() &&
           ::WriteFile(in.ours, request.input.data() + written,
                       static_cast<DWORD>(request.input.size() - written), &n, nullptr)) {
      written += n;
    }
    if (!request.keepInputOpen) CloseIfOpen(in.ours);
  });
  {
    PipeReader output(out.ours), errors(err.ours);
    if (WaitForSingleObject(process, static_cast<DWORD>(request.timeoutMs)) == WAIT_TIMEOUT) {
      result.timedOut = true;
      TerminateProcess(process, 1);
      WaitForSingleObject(process, INFINITE);
    }
    output.Finish();
    errors.Finish();
    result.out = output.Bytes();
    result.err = errors.Bytes();
  }
  writer.join();
  CloseIfOpen(in.ours);
  DWORD code = 0;
  if (!result.timedOut && GetExitCodeProcess(process, &code))
    result.exitCode = static_cast<int>(code);
  CloseHandle(process);
  return result;
}

#else

// In a child process: becomes the built vexa with these arguments (after the program name) and
// exactly this environment ("NAME=value" entries); exits 127 when that fails.
[[noreturn]] inline void ExecVexa(const std::vector<std::string>& args,
                                  std::vector<std::string> environment) {
  std::vector<std::string> argStrings = {VEXA_BINARY};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (std::string& arg : argStrings) argv.push_back(arg.data());
  for (std::string& entry : environment) envp.push_back(entry.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  execve(VEXA_BINARY, argv.data(), envp.data());
  _exit(127);
}

inline VexaResult RunVexa(const VexaRun& request) {
  int inPipe[2], outPipe[2], errPipe[2], goPipe[2];
  if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0 || pipe(goPipe) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(goPipe[1]);
    char go = 0;
    while (read(goPipe[0], &go, 1) < 0 && errno == EINTR) {
    }
    close(goPipe[0]);
    dup2(inPipe[0], 0);
    if (!request.inputPath.empty()) {
      const int file = open(request.inputPath.c_str(), O_RDONLY);
      if (file < 0) _exit(124);
      dup2(file, 0);
      close(file);
    }
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
    // No controlling terminal: the run must not find the test's own terminal as a local screen.
    setsid();
    if (!request.workDir.empty() && chdir(request.workDir.c_str()) != 0) _exit(126);
    if (request.asNobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      _exit(125);
    std::vector<std::string> envStrings = {"PATH=/usr/bin:/bin"};
    if (const char* tz = std::getenv("TZ")) envStrings.push_back(std::string("TZ=") + tz);
    bool consoleGiven = false;
    for (const std::string& entry : request.env) {
      envStrings.push_back(entry);
      consoleGiven = consoleGiven || entry.rfind("VEXA_CONSOLE=", 0) == 0;
    }
    if (!consoleGiven) envStrings.push_back("VEXA_CONSOLE=");  // no local screen unless asked
    if (request.inChild) request.inChild();
    ExecVexa(request.args, std::move(envStrings));
  }
  close(goPipe[0]);
  if (request.beforeStart) request.beforeStart(pid);
  close(goPipe[1]);  // the child goes on
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  signal(SIGPIPE, SIG_IGN);

  VexaResult result;
  size_t written = 0;
  int inFd = inPipe[1];
  if (request.input.empty() && !request.keepInputOpen) {
    close(inFd);
    inFd = -1;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(request.timeoutMs);
  bool outOpen = true, errOpen = true;
  bool signalSent = false;
  while (outOpen || errOpen) {
    if (request.signalNumber != 0 && !signalSent && !result.out.empty()) {
      kill(pid, request.signalNumber);
      signalSent = true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    std::vector<pollfd> fds;
    if (outOpen) fds.push_back({outPipe[0], POLLIN, 0});
    if (errOpen) fds.push_back({errPipe[0], POLLIN, 0});
    const bool writing = inFd >= 0 && written < request.input.size();
    if (writing) fds.push_back({inFd, POLLOUT, 0});
    if (poll(fds.data(), fds.size(), static_cast<int>(left)) < 0) continue;
    for (const pollfd& p : fds) {
      if (!p.revents) continue;
      if (p.fd == inFd) {
        ssize_t n = write(inFd, request.input.data() + written, request.input.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        if (n < 0 || written == request.input.size()) {
          if (!request.keepInputOpen) {
            close(inFd);
            inFd = -1;
          }
        }
        continue;
      }
      char buffer[4096];
      ssize_t n = read(p.fd, buffer, sizeof buffer);
      std::string& sink = p.fd == outPipe[0] ? result.out : result.err;
      if (n > 0) {
        sink.append(buffer, static_cast<size_t>(n));
      } else {
        (p.fd == outPipe[0] ? outOpen : errOpen) = false;
      }
    }
  }
  if (inFd >= 0) close(inFd);
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

#endif

}  // namespace vexa::testing
