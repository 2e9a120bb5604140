// The clock-text helpers: "hh:mm" texts as the reports show and compare them.
#pragma once

#include <string>
#include <string_view>

namespace vexa::dates {

std::string TwoDigits(std::string_view text);
std::string FormatClock(std::string_view clock, bool usDate);
std::string ClockKey(std::string_view clock);

}  // namespace vexa::dates
