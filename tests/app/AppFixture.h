// A run on the fake platform whose GTPATH is a fresh temporary BBS directory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CallerText.h"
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
  std::string PlainOutput() const { return StripColours(host.output); }
};

}  // namespace vexa::testing
