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

  // The calling thread starts the first worker alone, so that it is free at once; each worker
  // then starts two more before it works, so that all are at work after a few starts one after
  // another, however long the host takes for each. A worker that cannot be had (the host gives
  // no more threads) leaves the work to fewer.
  PiecePool(size_t threads, Job job)
      : job_(std::move(job)), threads_(threads), workers_(std::make_unique<Worker[]>(threads)) {
    for (size_t w = 0; w < threads; ++w) {
      workers_[w].pool = this;
      workers_[w].number = w;
    }
    if (threads > 0)
      workers_[0].started = workers_[0].thread.Start(&Enter, &workers_[0], kStackBytes);
  }
  PiecePool(const PiecePool&) = delete;
  PiecePool& operator=(const PiecePool&) = delete;
  ~PiecePool() {
    LetGo();
    // A worker has started the two after it once it has ended, and its number is lower than
    // theirs, so every worker that was started is known here by the time it is joined.
    for (size_t w = 0; w < threads_; ++w) {
      if (workers_[w].started) workers_[w].thread.Join();
    }
  }

  // Has the workers end once the round they are in is done, without waiting for them: they end
  // while the caller goes on, and are joined when the pool goes. No round starts after this.
  void LetGo() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    start_.notify_all();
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
    bool started = false;
  };
  static void Enter(void* worker) {
    Worker& self = *static_cast<Worker*>(worker);
    PiecePool& pool = *self.pool;
    for (size_t w = 2 * self.number + 1; w <= 2 * self.number + 2 && w < pool.threads_; ++w) {
      if (pool.Stopping()) break;  // a worker the host started late finds the work done
      Worker& other = pool.workers_[w];
      other.started = other.thread.Start(&Enter, &other, kStackBytes);
    }
    pool.Work(self.number);
  }

  bool Stopping() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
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
  const size_t threads_;
  std::mutex mutex_;
  std::condition_variable start_, done_;
  size_t pieces_ = 0;
  size_t next_ = 0;
  size_t finished_ = 0;
  uint64_t round_ = 0;
  bool stop_ = false;
  std::unique_ptr<Worker[]> workers_;
};

}  // namespace vexa::netmail::detail
