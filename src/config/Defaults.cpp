// SetDefaults: the start values of one run, given before VEXA.CNF is read.
#include "app/Run.h"
#include "config/ConfigFile.h"

namespace vexa::config {

void SetDefaults(Run& run) {
  run.screen.platform.SeedRandom();
  run.ExitLevel = 0;
  run.options = app::RunOptions{};
  run.exitFlags = ExitFlags{};
  // The settings, and the four lists emptied with no Stamp entry selected.
  run.settings = Settings{};
  run.settingsRead = Settings{};
  // The caller not yet read ("Fred Bloggs" until then), the PC line-drawing characters, the
  // colour letters and the output and input start states.
  run.caller = app::CallerSession{};
  run.screen.output = terminal::OutputState{};
  run.screen.input = terminal::InputState{};
  run.users = bbsdata::UserData{};
}

}  // namespace vexa::config
