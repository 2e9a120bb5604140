// VEXA_LINE_TIMEOUT: how long a write to the caller's line may take nothing before the line
// counts as dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vexa::platform {

// Three minutes, when the variable is unset or empty (or refused).
constexpr int64_t kDefaultLineTimeoutMs = 180000;

// The variable's value, whole seconds (0: never), in milliseconds; nothing for a value that is no
// whole number of seconds, which the run refuses (the default is used) and --check reports.
std::optional<int64_t> LineTimeoutOfSetting(std::string_view value);

}  // namespace vexa::platform
