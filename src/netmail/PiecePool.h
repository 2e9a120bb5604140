// A pool of worker threads for the figures alone: the pieces of one round after another, taken
// in turn by the workers and by the thread that waits for them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace vexa::netmail::detail {

// Worker threads that read the pieces of one batch after another. The pieces of a round are
// taken in turn by the workers and by the thread that waits for them.
class PiecePool {
 public:
  using Job = std::function<void(size_t piece, size_t worker)>;

  PiecePool(size_t threads, Job job) : job_(std::move(job)) {
    for (size_t t = 0; t < threads; ++t) {
      try {
        workers_.emplace_back([this, t] { Work(t); });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: the waiting thread reads the rest
      }
    }
  }
  PiecePool(const PiecePool&) = delete;
  PiecePool& operator=(const PiecePool&) = delete;
  ~PiecePool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    start_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  // The worker number the waiting thread reads as: one past the last worker.
  size_t WaiterIndex() const { return workers_.size(); }

  void Start(size_t pieces) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pieces_ = pieces;
      finished_ = 0;
      next_ = 0;
      ++round_;
    }
    start_.notify_all();
  }

  void Wait() {
    RunPieces(WaiterIndex());
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return finished_ == pieces_.load(); });
  }

 private:
  void Work(size_t worker) {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        start_.wait(lock, [&] { return stop_ || round_ != seen; });
        if (stop_) return;
        seen = round_;
      }
      RunPieces(worker);
    }
  }
  void RunPieces(size_t worker) {
    for (;;) {
      const size_t piece = next_.fetch_add(1);
      if (piece >= pieces_.load()) return;
      job_(piece, worker);
      std::lock_guard<std::mutex> lock(mutex_);
      if (++finished_ == pieces_.load()) done_.notify_all();
    }
  }

  Job job_;
  std::mutex mutex_;
  std::condition_variable start_, done_;
  std::atomic<size_t> next_{0};
  std::atomic<size_t> pieces_{0};
  size_t finished_ = 0;
  uint64_t round_ = 0;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace vexa::netmail::detail
