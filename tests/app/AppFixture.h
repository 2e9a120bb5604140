// A run on the fake platform whose GTPATH is a fresh temporary BBS directory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "TempDir.h"
#include "app/Run.h"

namespace vexa::testing {

struct BbsRun {
  TempDir bbs;
  FakePlatform host;
  std::unique_ptr<Run> run;

  explicit BbsRun(std::vector<std::string> arguments = {}) {
    host.environment = {"GTPATH=" + bbs.path()};
    run = std::make_unique<Run>(host, std::move(arguments));
  }
  // Output with the colour sequences taken out, for checks of the words alone.
  std::string PlainOutput() const {
    std::string plain;
    for (size_t i = 0; i < host.output.size(); ++i) {
      if (host.output[i] == '\x1b') {
        while (i < host.output.size() && host.output[i] != 'm') ++i;
        continue;
      }
      plain += host.output[i];
    }
    return plain;
  }
};

}  // namespace vexa::testing
