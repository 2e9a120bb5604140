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
#include "app/Run.h"

namespace vexa::fuzz {

// The BBS directory of this fuzzing process: VEXA_FUZZ_DIR when fuzz/run.sh names one (it removes
// it afterwards), else a temporary directory removed when the process exits.
inline const std::string& FuzzDir() {
  static const std::string dir = [] {
    if (const char* given = std::getenv("VEXA_FUZZ_DIR"); given != nullptr && *given != 0) {
      return std::string(given);
    }
    char pattern[] = "/tmp/vexa-fuzz-XXXXXX";
    std::string made = mkdtemp(pattern);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(FuzzDir(), ignored);
    });
    return made;
  }();
  return dir;
}

inline void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream(FuzzDir() + "/" + name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A fresh run whose GTPATH is the fuzz directory; every wait ends at once.
struct FuzzRun {
  testing::FakePlatform host;
  std::unique_ptr<Run> run;
  FuzzRun() {
    host.environment = {"GTPATH=" + FuzzDir()};
    host.remoteEndsWhenEmpty = true;
    run = std::make_unique<Run>(host, std::vector<std::string>{});
  }
};

}  // namespace vexa::fuzz
