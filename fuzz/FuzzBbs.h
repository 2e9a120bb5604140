// A BBS directory and a run on the fake platform, shared by the fuzz targets: each input is
// written to one of the BBS's files and read through the real reader.
#pragma once

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FakePlatform.h"
#include "app/BbsPaths.h"
#include "app/Defaults.h"
#include "app/Run.h"
#include "app/TimeCommands.h"
#include "config/Settings.h"
#include "dates/Today.h"

namespace vexa::fuzz {

// Ends the fuzzing process with a message, before any input is tried: a harness that cannot keep
// its BBS files would read nothing and fail every input for a reason of its own.
[[noreturn]] inline void HarnessFailure(const std::string& what) {
  std::fprintf(stderr, "fuzz harness: %s\n", what.c_str());
  std::_Exit(2);
}

// The BBS directory of this fuzzing process: VEXA_FUZZ_DIR when fuzz/run.sh names one (made when
// missing, and it removes it afterwards), else a temporary directory removed when the process
// exits. One that cannot be made or written ends the process with a message.
inline const std::string& FuzzDir() {
  static const std::string dir = [] {
    if (const char* given = std::getenv("VEXA_FUZZ_DIR"); given != nullptr && *given != 0) {
      std::error_code error;
      std::filesystem::create_directories(given, error);
      if (!std::filesystem::is_directory(given)) {
        HarnessFailure(std::string("VEXA_FUZZ_DIR=") + given + " is not a directory and cannot " +
                       "be made one" + (error ? ": " + error.message() : std::string()));
      }
      if (access(given, W_OK | X_OK) != 0) {
        HarnessFailure(std::string("VEXA_FUZZ_DIR=") + given +
                       " cannot be written: " + std::strerror(errno));
      }
      return std::string(given);
    }
    // The name is kept in a buffer of its own: the handler runs after this string is gone.
    static char made[] = "/tmp/vexa-fuzz-XXXXXX";
    if (mkdtemp(made) == nullptr) {
      HarnessFailure(std::string("no temporary directory: ") + std::strerror(errno));
    }
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return std::string(made);
  }();
  return dir;
}

}  // namespace vexa::fuzz

// The directory is made or refused once, when the fuzzing process starts, before any input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vexa::fuzz::FuzzDir();
  return 0;
}

namespace vexa::fuzz {

// Writes one BBS file of the fuzz directory whole; a file that cannot be written ends the process
// with a message rather than leaving the reader an old or missing file.
inline void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = FuzzDir() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) HarnessFailure("cannot write " + path);
}

// A fresh run whose GTPATH is the fuzz directory (other environment entries may be added); every
// wait ends at once.
struct FuzzRun {
  testing::FakePlatform host;
  std::unique_ptr<Run> run;
  explicit FuzzRun(const std::vector<std::string>& extraEnvironment = {}) {
    host.environment = {"GTPATH=" + FuzzDir()};
    host.environment.insert(host.environment.end(), extraEnvironment.begin(),
                            extraEnvironment.end());
    host.remoteEndsWhenEmpty = true;
    run = std::make_unique<Run>(host, std::vector<std::string>{});
  }

  // The start of a run as the main flow makes it, for a report: start values, the BBS files from
  // GT.CNF (which the target wrote), today; plain output; the caller already read.
  Run& StartReport(const std::string& callerName) {
    app::SetDefaults(*run);
    if (!app::LocateBbsFiles(*run)) abort();
    vexa::app::TakeToday(*run);
    run->screen.output.AnsiOn = false;
    run->caller.CallerName = callerName;
    run->caller.SessionRead = true;
    return *run;
  }
};

}  // namespace vexa::fuzz
