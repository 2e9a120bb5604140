// A pool of worker threads for the figures alone: the pieces of one round after another, taken
// in turn by the workers and by the thread that waits for them.
#pragma once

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

// Worker threads that do the pieces of one round after another. The pieces of a round are taken
// in turn by the workers and by the thread that waits for them; a piece is taken only in the
// round it belongs to, so a worker late from one round never takes a piece of the next.
class PiecePool {
 public:
  using Job = std::function<void(size_t piece, size_t worker)>;

  // The threads start with the first round, so that they find work as they come.
  PiecePool(size_t threads, Job job) : job_(std::move(job)), threads_(threads) {}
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

  // The worker number the waiting thread works as: one past the last worker.
  size_t WaiterIndex() const { return threads_; }

  void Start(size_t pieces) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pieces_ = pieces;
      finished_ = 0;
      next_ = 0;
      ++round_;
    }
    start_.notify_all();
    while (workers_.size() < threads_) {
      const size_t number = workers_.size();
      try {
        workers_.emplace_back([this, number] { Work(number); });
      } catch (const std::system_error&) {
        threads_ = workers_.size();  // no more threads to be had: the rest is done with fewer
      }
    }
  }

  void Wait() {
    uint64_t round = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      round = round_;
    }
    RunPieces(WaiterIndex(), round);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return finished_ == pieces_; });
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
      RunPieces(worker, seen);
    }
  }
  void RunPieces(size_t worker, uint64_t round) {
    for (;;) {
      size_t piece = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (round_ != round || next_ >= pieces_) return;
        piece = next_++;
      }
      job_(piece, worker);
      std::lock_guard<std::mutex> lock(mutex_);
      if (++finished_ == pieces_) done_.notify_all();
    }
  }

  Job job_;
  size_t threads_;
  std::mutex mutex_;
  std::condition_variable start_, done_;
  size_t pieces_ = 0;
  size_t next_ = 0;
  size_t finished_ = 0;
  uint64_t round_ = 0;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace vexa::netmail::detail
