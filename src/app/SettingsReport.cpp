#include "app/SettingsReport.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/Run.h"
#include "config/ReadSettings.h"
#include "terminal/Input.h"
#include "terminal/Output.h"

namespace vexa::app {

namespace {

// Shows a bad line between "Error [" and "] Please tell sysop", then the pause prompt.
void ReportConfigError(Run& run, std::string_view line) {
  terminal::NewLine(run.screen);
  terminal::Say(run.screen, 3, "Error [");
  terminal::SayData(run.screen, 13, line);
  terminal::Say(run.screen, 3, "] Please tell sysop");
  terminal::NewLine(run.screen);
  terminal::NewLine(run.screen);
  terminal::PausePrompt(run.screen);
}

}  // namespace

void ReadRunSettings(Run& run) {
  // Shown as each line is read: its pause prompt follows the settings of the lines before it.
  const std::vector<config::BadSettingsLine> badLines =
      config::ReadSettings(run.paths, run.bbs.SettingsPath, run.settings, run.settingsRead,
                           [&run](std::string_view line) { ReportConfigError(run, line); });
  if (badLines.empty()) return;
  const std::string host = run.paths.ResolveWhole(run.bbs.SettingsPath);
  const std::vector<config::BadSettingsLine>& kept = run.settings.UnusableLines;
  for (const config::BadSettingsLine& bad : badLines) {
    // A line that set nothing stays in the file; one that set something (a Pause letter of its
    // own) is written back in its usual form, and a line of spaces is left out.
    const bool stays = std::any_of(kept.begin(), kept.end(),
                                   [&](const auto& line) { return line.number == bad.number; });
    terminal::TellSysop(run.screen, host + " line " + std::to_string(bad.number) + " is bad" +
                                        (stays ? " (kept as it is): " : ": ") + bad.text);
  }
}

}  // namespace vexa::app
