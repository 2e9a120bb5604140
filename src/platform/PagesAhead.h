// Memory about to be filled has its pages made ready by a thread of its own, a slice at a time,
// so that the filling does not stop at every fresh page for the host to provide it. The pages
// are prepared until the ranges are done or Stop is called; without a thread (none to be had)
// the filling does it all. At most two ranges, taken in order.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "platform/HostMemory.h"
#include "platform/HostThread.h"

namespace vexa::platform {

class PagesAhead {
 public:
  PagesAhead() = default;
  PagesAhead(const PagesAhead&) = delete;
  PagesAhead& operator=(const PagesAhead&) = delete;
  ~PagesAhead() { Stop(); }

  void Start(char* begin, size_t size, char* second = nullptr, size_t secondSize = 0) {
    ranges_[0] = Range{begin, size};
    ranges_[1] = Range{second, secondSize};
    thread_.Start(&Prepare, this, kStackBytes);
  }
  void Stop() {
    StopSoon();
    thread_.Join();
  }
  // Asks the thread to stop at its next slice without waiting for it (the destructor does): a
  // thread the host has not given a core yet would hold the caller up until it had one.
  void StopSoon() { stop_.store(true, std::memory_order_relaxed); }
  // Whether the first range's pages are all ready.
  bool FirstReady() const { return firstReady_.load(std::memory_order_acquire); }

 private:
  static constexpr size_t kSlice = size_t{256} << 10;
  static constexpr size_t kStackBytes = size_t{64} << 10;
  struct Range {
    char* begin = nullptr;
    size_t size = 0;
  };

  static void Prepare(void* self) {
    PagesAhead& ahead = *static_cast<PagesAhead*>(self);
    for (const Range& range : ahead.ranges_) {
      for (size_t at = 0; at < range.size; at += kSlice) {
        if (ahead.stop_.load(std::memory_order_relaxed)) return;
        PreparePagesForWriting(range.begin + at, std::min(kSlice, range.size - at));
      }
      ahead.firstReady_.store(true, std::memory_order_release);
    }
  }

  HostThread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> firstReady_{false};
  Range ranges_[2];
};

}  // namespace vexa::platform
