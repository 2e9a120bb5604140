// Host threads on Windows: CreateThread with the stack reserved at the size asked for.
#include <windows.h>

#include "platform/HostThread.h"

namespace vexa::platform {

struct HostThreadEntry {
  static DWORD WINAPI Start(LPVOID thread) {
    HostThread::Run(*static_cast<HostThread*>(thread));
    return 0;
  }
};

bool HostThread::Start(Work work, void* argument, size_t stackBytes) {
  // An earlier thread is waited for first, so work_ and argument_ do not change under it and its
  // handle is not lost.
  Join();
  work_ = work;
  argument_ = argument;
  // The new thread gets this object's address, so the object must stay in place until Join
  // returns.
  HANDLE thread = CreateThread(nullptr, stackBytes, &HostThreadEntry::Start, this,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  started_ = thread != nullptr;
  if (started_) handle_ = reinterpret_cast<uintptr_t>(thread);
  return started_;
}

void HostThread::Join() {
  // Join may thus be called twice, or before Start.
  if (!started_) return;
  HANDLE thread = reinterpret_cast<HANDLE>(handle_);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  started_ = false;
}

}  // namespace vexa::platform
