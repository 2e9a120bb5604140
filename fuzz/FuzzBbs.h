// A BBS directory and a run on the fake platform, shared by the fuzz targets: each input is
// written to one of the BBS's files and read through the real reader.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FakePlatform.h"
#include "app/BbsPaths.h"
#include "app/Run.h"
#include "config/ConfigFile.h"
#include "dates/Today.h"

namespace vexa::fuzz {

// The BBS directory of this fuzzing process: VEXA_FUZZ_DIR when fuzz/run.sh names one (it removes
// it afterwards), else a temporary directory removed when the process exits.
inline const std::string& FuzzDir() {
  static const std::string dir = [] {
    if (const char* given = std::getenv("VEXA_FUZZ_DIR"); given != nullptr && *given != 0) {
      return std::string(given);
    }
    // The name is kept in a buffer of its own: the handler runs after this string is gone.
    static char made[] = "/tmp/vexa-fuzz-XXXXXX";
    if (mkdtemp(made) == nullptr) abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return std::string(made);
  }();
  return dir;
}

inline void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream(FuzzDir() + "/" + name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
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
    config::SetDefaults(*run);
    if (!app::LocateBbsFiles(*run)) abort();
    dates::TakeToday(*run);
    run->output.AnsiOn = false;
    run->caller.CallerName = callerName;
    run->caller.SessionRead = true;
    return *run;
  }
};

}  // namespace vexa::fuzz
