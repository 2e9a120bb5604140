// Pages made ready ahead on POSIX hosts: Linux's MADV_POPULATE_WRITE (since 5.14), nothing
// elsewhere or on a kernel that refuses it.
#include "platform/HostMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace vexa::platform {

void PreparePagesForWriting(void* begin, size_t size) {
#if defined(__linux__)
  constexpr int kPopulateWrite = 23;  // MADV_POPULATE_WRITE, for C libraries older than it
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(begin);
  // Only whole pages: the ones the range shares with other memory are left to the writing.
  const uintptr_t first = (start + page - 1) & ~(page - 1);
  const uintptr_t last = (start + size) & ~(page - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, kPopulateWrite);
#else
  (void)begin;
  (void)size;
#endif
}

}  // namespace vexa::platform
