// A run on the fake platform whose VEXA.CNF lives in a fresh temporary directory. The caller's
// input ends once the scripted keys are used, so the pause after a reported line never waits.
#pragma once

#include <memory>
#include <string>

#include "CallerText.h"
#include "FakePlatform.h"
#include "TempDir.h"
#include "app/Defaults.h"
#include "app/Run.h"
#include "app/SettingsReport.h"
#include "config/WriteSettings.h"

namespace vexa::testing {

constexpr const char* kReportEnd = "] Please tell sysop";

struct ConfigRun {
  TempDir bbs;
  FakePlatform host;
  std::unique_ptr<Run> run;

  ConfigRun() {
    host.environment = {"GTPATH=" + bbs.path()};
    host.remoteEndsWhenEmpty = true;
    run = std::make_unique<Run>(host, std::vector<std::string>{});
    app::SetDefaults(*run);
    run->bbs.SettingsPath = bbs.File("VEXA.CNF");
  }

  // Writes VEXA.CNF, reads it as the start of a run does.
  void Read(const std::string& bytes) {
    bbs.Write("VEXA.CNF", bytes);
    app::ReadRunSettings(*run);
  }
  std::string Written() {
    config::WriteSettings(run->paths, run->bbs.SettingsPath, run->settingsRead, run->settings);
    return bbs.Read("VEXA.CNF");
  }

  // The caller's output without the colour sequences.
  std::string Plain() const { return StripColours(host.output); }
  int Reports() const {
    int count = 0;
    for (size_t at = host.output.find(kReportEnd); at != std::string::npos;
         at = host.output.find(kReportEnd, at + 1)) {
      ++count;
    }
    return count;
  }
};

}  // namespace vexa::testing
