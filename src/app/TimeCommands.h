// Today's date for the run, and the "time" and "created" command words that show it.
#pragma once

namespace vexa {
struct Run;
}

namespace vexa::app {

// Reads the clock and fills the run's TodayInfo.
void TakeToday(Run& run);

void ShowTime(Run& run);
void ShowCreated(Run& run);

}  // namespace vexa::app
