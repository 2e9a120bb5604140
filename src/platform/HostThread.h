// A thread of the host's own, started on a plain function with a small stack: nothing is put on
// the heap for it, so a thread whose work allocates nothing never makes the C library set up
// memory of its own for it, and it starts and ends at a fraction of a default thread's cost.
// For a pool that starts a dozen threads for a job of a few milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::platform {

class HostThread {
 public:
  using Work = void (*)(void* argument);

  HostThread() = default;
  HostThread(const HostThread&) = delete;
  HostThread& operator=(const HostThread&) = delete;
  ~HostThread() { Join(); }

  // Starts work(argument) with a stack of about stackBytes; false, and nothing started, when the
  // host gives no more threads. The thread object must stay where it is until joined.
  bool Start(Work work, void* argument, size_t stackBytes);
  // Waits for the thread to end; nothing when none is running.
  void Join();

 private:
  static void Run(HostThread& thread) { thread.work_(thread.argument_); }
  friend struct HostThreadEntry;

  Work work_ = nullptr;
  void* argument_ = nullptr;
  uintptr_t handle_ = 0;
  bool started_ = false;
};

}  // namespace vexa::platform
