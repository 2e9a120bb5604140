// A BBS directory and a run on the fake platform, shared by the fuzz targets: each input is
// written to one of the BBS's files and read through the real reader.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "FakePlatform.h"
#include "app/Run.h"

namespace vexa::fuzz {

inline const std::string& FuzzDir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/vexa-fuzz-XXXXXX";
    return std::string(mkdtemp(pattern));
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
