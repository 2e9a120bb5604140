// Waits for the built vexa to touch a file: an inotify watch on a directory, set up before the
// run starts, so the test acts at a known point of the run (its first open, its write-back).
#pragma once

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace vexa::testing {

class FileWatch {
 public:
  // Watches the directory for the events given (IN_OPEN, IN_CREATE, ...).
  FileWatch(const std::string& dir, uint32_t events) {
    fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd_ >= 0 && inotify_add_watch(fd_, dir.c_str(), events) < 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~FileWatch() {
    if (fd_ >= 0) close(fd_);
  }
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  bool watching() const { return fd_ >= 0; }

  // Waits until an event names the file (an empty name: until any event), and true then; false
  // when the time is up first, or when `goOn`, asked between looks (every 20 ms), says to stop
  // (the run has ended, say). `goOn` may also keep the run's output flowing.
  bool WaitFor(const std::string& name, int timeoutMs,
               const std::function<bool()>& goOn = nullptr) {
    return WaitFor([&name](const std::string& seen) { return name.empty() || seen == name; },
                   timeoutMs, goOn);
  }
  // The same for the first event whose file name `matches` takes (a name known only in part).
  bool WaitFor(const std::function<bool(const std::string&)>& matches, int timeoutMs,
               const std::function<bool()>& goOn = nullptr) {
    if (fd_ < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Seen(matches, 20)) return true;
      // What happened before the stop is still looked at: the run may have touched the file
      // and ended in the moment since the last look.
      if (goOn && !goOn()) return Seen(matches, 0);
    }
    return false;
  }

 private:
  // Reads the events that come within the time given; true when one names a file that matches.
  bool Seen(const std::function<bool(const std::string&)>& matches, int waitMs) {
    pollfd p{fd_, POLLIN, 0};
    while (poll(&p, 1, waitMs) > 0) {
      alignas(inotify_event) char buffer[4096];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return false;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (matches(event->len > 0 ? std::string(event->name) : std::string())) return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
      waitMs = 0;
    }
    return false;
  }

  int fd_ = -1;
};

}  // namespace vexa::testing
