/*
 * Turns decimal digits into milliseconds, refusing signs, spaces and any other character.
 */
#include "platform/LineTimeout.h"

namespace vexa::platform {

std::optional<int64_t> LineTimeoutOfSetting(std::string_view value) {
  if (value.empty()) return kDefaultLineTimeoutMs;
  constexpr int64_t kMostSeconds = 1000000000;  // some thirty years: never, for any run
  int64_t seconds = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
    // Capping at every digit prevents overflow while later characters are still checked.
    if (seconds > kMostSeconds) seconds = kMostSeconds;
  }
  return seconds * 1000;
}

}  // namespace vexa::platform
