// Runs of the built vexa on a day of the test's choosing: libfaketime preloaded through the
// environment. In the sanitizer build the sanitizer's runtime must come first in the preload
// list (else libfaketime's first clock call recurses into the sanitizer's start-up and hangs),
// so its path, found at configure time, is put in front.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vexa::testing {

constexpr const char* kFakeTimeLib = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// Why a run of vexa cannot be put on a fixed day here, or empty when it can. libfaketime is
// preloaded by the dynamic linker into a Linux program; a Windows program has no such linker
// and takes its clock from Windows, so no day can be fixed for it.
inline std::string NoFakeTime() {
#ifdef _WIN32
  return "a fixed day comes from libfaketime, which cannot set a Windows program's clock";
#else
  if (!std::filesystem::exists(kFakeTimeLib)) return "faketime is not installed";
  return "";
#endif
}

// Skips the running test, with the reason, when its runs cannot be put on a fixed day.
#define VEXA_SKIP_WITHOUT_FAKETIME() \
  if (const std::string why = ::vexa::testing::NoFakeTime(); !why.empty()) GTEST_SKIP() << why

// The environment entries that fix the clock at a moment ("1995-05-21 09:07:00"), in UTC. File
// times stay real (NO_FAKE_STAT), so a file written in the run is not dated on the fixed day.
inline std::vector<std::string> FakeTimeEnv(const std::string& moment) {
  std::string preload = kFakeTimeLib;
#ifdef VEXA_SANITIZER_RUNTIME
  preload = std::string(VEXA_SANITIZER_RUNTIME) + ":" + preload;
#endif
  return {"LD_PRELOAD=" + preload, "FAKETIME=@" + moment, "TZ=UTC", "NO_FAKE_STAT=1"};
}

// libfaketime keeps a shared-memory segment and a semaphore per process, named by its process id,
// and removes them at exit. A process killed outright leaves them behind, and a later process
// given the same id then fails to start its clock: a test that kills one removes them.
inline void ForgetFakeTime(int pid) {
  std::error_code ignored;
  const std::string id = std::to_string(pid);
  std::filesystem::remove("/dev/shm/faketime_shm_" + id, ignored);
  std::filesystem::remove("/dev/shm/sem.faketime_sem_" + id, ignored);
}

}  // namespace vexa::testing
