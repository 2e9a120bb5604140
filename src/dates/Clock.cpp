// The clock-text helpers: two-character fields and hh:mm texts for display and for comparison.
#include "dates/Clock.h"
#include "text/Text.h"

namespace vexa::dates {

namespace {

// Splits a clock text at its first ":" into two-character hours and minutes. A text without
// ":" gives hours from the empty text and minutes from its first characters.
void SplitClock(std::string_view clock, std::string& hours, std::string& minutes) {
  const std::string kept = text::Cut(clock, 7);
  const int colon = text::Position(kept, ":", 1);
  if (colon == 0) {
    hours = TwoDigits("");
    minutes = TwoDigits(kept);
    return;
  }
  hours = TwoDigits(text::Copy(kept, 1, colon - 1));
  minutes = TwoDigits(text::Copy(kept, colon + 1, text::kMaxText));
}

}  // namespace

std::string TwoDigits(std::string_view text) {
  std::string result = text::Cut(text, 2);
  if (result.size() != 2) result = text::Cut("0" + result, 2);
  return result;
}

std::string FormatClock(std::string_view clock, bool usDate) {
  std::string hours;
  std::string minutes;
  SplitClock(clock, hours, minutes);
  if (!usDate && hours == "24") hours = "00";
  if (usDate && hours == "00") hours = "24";
  return hours + ":" + minutes;
}

std::string ClockKey(std::string_view clock) {
  std::string hours;
  std::string minutes;
  SplitClock(clock, hours, minutes);
  if (hours == "24") hours = "00";
  return hours + ":" + minutes;
}

}  // namespace vexa::dates
