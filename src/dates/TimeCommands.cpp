// The "time" and "created" command words.
#include "app/Run.h"
#include "dates/Today.h"
#include "terminal/Output.h"

namespace vexa::dates {

void ShowTime(Run& run) {
  TakeToday(run);
  terminal::Say(run, 10, "In ");
  // The country name comes from the settings file, so it is filtered like other file data.
  terminal::SayData(run, 11, run.settings.Country);
  terminal::Say(run, 10, " it is now ");
  terminal::Say(run, 11, run.today.ClockText);
  terminal::Say(run, 10, " on ");
  terminal::Say(run, 11, run.today.LongDate);
  terminal::NewLine(run);
  terminal::NewLine(run);
}

void ShowCreated(Run& run) {
  terminal::Say(run, 3, "(Report created at ");
  terminal::Say(run, 12, run.today.ClockDisplay);
  terminal::Say(run, 3, " on ");
  terminal::Say(run, 12, run.today.LongDate);
  terminal::Say(run, 3, ")");
  terminal::NewLine(run);
}

}  // namespace vexa::dates
