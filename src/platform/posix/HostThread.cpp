// Host threads on POSIX: pthreads with a stack of the size asked for.
#include "platform/HostThread.h"

#include <limits.h>
#include <pthread.h>

#include <algorithm>
#include <cstring>

namespace vexa::platform {

// Runs a HostThread's work on a pthread. Start passes the object itself to the new thread, whose
// entry hands it to HostThread::Run, so the object must stay where it is until Join returns.
static_assert(sizeof(pthread_t) <= sizeof(uintptr_t), "a thread's handle is kept in a uintptr_t");

struct HostThreadEntry {
  static void* Start(void* thread) {
    HostThread::Run(*static_cast<HostThread*>(thread));
    return nullptr;
  }
};

bool HostThread::Start(Work work, void* argument, size_t stackBytes) {
  // An earlier thread must finish before its work_ and argument_ are replaced.
  Join();
  work_ = work;
  argument_ = argument;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  // pthreads refuses a stack below PTHREAD_STACK_MIN.
  pthread_attr_setstacksize(&attributes, std::max<size_t>(stackBytes, PTHREAD_STACK_MIN));
  pthread_t thread;
  started_ = pthread_create(&thread, &attributes, &HostThreadEntry::Start, this) == 0;
  pthread_attr_destroy(&attributes);
  if (started_) std::memcpy(&handle_, &thread, sizeof thread);
  return started_;
}

void HostThread::Join() {
  if (!started_) return;
  pthread_t thread;
  std::memcpy(&thread, &handle_, sizeof thread);
  pthread_join(thread, nullptr);
  // A second Join then returns at once; a pthread may be joined only once.
  started_ = false;
}

}  // namespace vexa::platform
