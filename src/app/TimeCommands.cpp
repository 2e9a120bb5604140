// Today's date for the run, and the "time" and "created" command words.
#include "app/TimeCommands.h"

#include "app/Run.h"
#include "dates/Today.h"
#include "terminal/Output.h"

namespace vexa::app {

void TakeToday(Run& run) {
  run.today = dates::MakeToday(run.screen.platform.Now(), run.settings.USdate);
}

void ShowTime(Run& run) {
  TakeToday(run);
  terminal::Say(run.screen, 10, "In ");
  // The country name comes from the settings file, so it is filtered like other file data.
  terminal::SayData(run.screen, 11, run.settings.Country);
  terminal::Say(run.screen, 10, " it is now ");
  terminal::Say(run.screen, 11, run.today.ClockText);
  terminal::Say(run.screen, 10, " on ");
  terminal::Say(run.screen, 11, run.today.LongDate);
  terminal::NewLine(run.screen);
  terminal::NewLine(run.screen);
}

void ShowCreated(Run& run) {
  terminal::Say(run.screen, 3, "(Report created at ");
  terminal::Say(run.screen, 12, run.today.ClockDisplay);
  terminal::Say(run.screen, 3, " on ");
  terminal::Say(run.screen, 12, run.today.LongDate);
  terminal::Say(run.screen, 3, ")");
  terminal::NewLine(run.screen);
}

}  // namespace vexa::app
