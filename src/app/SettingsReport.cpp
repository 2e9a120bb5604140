#include "app/SettingsReport.h"

#include <string>

#include "app/Run.h"
#include "config/ConfigFile.h"
#include "terminal/Input.h"
#include "terminal/Output.h"

namespace vexa::app {

void ReportConfigError(Run& run, std::string_view line) {
  terminal::NewLine(run.screen);
  terminal::Say(run.screen, 3, "Error [");
  terminal::SayData(run.screen, 13, line);
  terminal::Say(run.screen, 3, "] Please tell sysop");
  terminal::NewLine(run.screen);
  terminal::NewLine(run.screen);
  terminal::PausePrompt(run.screen);
}

void ReadRunSettings(Run& run) {
  // Shown as each line is read: its pause prompt follows the settings of the lines before it.
  run.BadSettingsLines =
      config::ReadSettings(run.paths, run.bbs.SettingsPath, run.settings, run.settingsRead,
                           [&run](std::string_view line) { ReportConfigError(run, line); });
  const std::string host = run.paths.ResolveWhole(run.bbs.SettingsPath);
  for (const config::BadSettingsLine& bad : run.BadSettingsLines) {
    terminal::TellSysop(run.screen, host + " line " + std::to_string(bad.number) +
                                        " is bad (kept as it is): " + bad.text);
  }
}

}  // namespace vexa::app
