// SetDefaults: the start values of one run, given before VEXA.CNF is read.
#include "app/Defaults.h"

#include "app/Run.h"

namespace vexa::app {

void SetDefaults(Run& run) {
  run.screen.platform.SeedRandom();
  run.ExitLevel = 0;
  run.options = RunOptions{};
  run.exitFlags = session::ExitFlags{};
  // The settings, and the four lists emptied with no Stamp entry selected.
  run.settings = config::Settings{};
  run.settingsRead = config::SettingsRead{};
  // The caller not yet read ("Fred Bloggs" until then), the PC line-drawing characters, the
  // colour letters and the output and input start states.
  run.caller = bbsdata::CallerSession{};
  run.screen.output = terminal::OutputState{};
  run.screen.input = terminal::InputState{};
  run.users = bbsdata::UserData{};
}

}  // namespace vexa::app
