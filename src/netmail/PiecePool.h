// A pool of worker threads for the figures alone: the pieces of one round after another, taken
// in turn by the workers and by the thread that waits for them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/HostThread.h"

namespace vexa::netmail::detail {

// Worker threads that do the pieces of one round after another. The pieces of a round are taken
// in turn by the workers and by the thread that waits for them; a piece is taken only in the
// round it belongs to, so a worker late from one round never takes a piece of the next.
class PiecePool {
 public:
  using Job = std::function<void(size_t piece, size_t worker)>;

  // The threads are started at once, before any work: one started while others already work
  // would wait on the memory they are making theirs.
  PiecePool(size_t threads, Job job)
      : job_(std::move(job)), workers_(std::make_unique<Worker[]>(threads)) {
    for (; started_ < threads; ++started_) {
      Worker& worker = workers_[started_];
      worker.pool = this;
      worker.number = started_;
      // No more threads to be had: the rest is done with fewer.
      if (!worker.thread.Start(&Enter, &worker, kStackBytes)) break;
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
    for (size_t w = 0; w < started_; ++w) workers_[w].thread.Join();
  }

  // The worker number the waiting thread works as: one past the last worker.
  size_t WaiterIndex() const { return started_; }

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
  // A piece's work needs little stack.
  static constexpr size_t kStackBytes = size_t{256} << 10;

  struct Worker {
    PiecePool* pool = nullptr;
    size_t number = 0;
    platform::HostThread thread;
  };
  static void Enter(void* worker) {
    Worker& self = *static_cast<Worker*>(worker);
    self.pool->Work(self.number);
  }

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
  std::mutex mutex_;
  std::condition_variable start_, done_;
  size_t pieces_ = 0;
  size_t next_ = 0;
  size_t finished_ = 0;
  uint64_t round_ = 0;
  bool stop_ = false;
  std::unique_ptr<Worker[]> workers_;
  size_t started_ = 0;
};

}  // namespace vexa::netmail::detail
