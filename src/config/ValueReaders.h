// The values of VEXA.CNF's lines, read and written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/Settings.h"

namespace vexa::config {

// Value readers: each takes the trimmed value and leaves the destination alone when it is bad.
bool ReadTextValue(std::string_view value, std::string& destination);      // 80 kept
bool ReadLongTextValue(std::string_view value, std::string& destination);  // 255 kept
bool ReadFlagValue(std::string_view value, bool& destination);
bool ReadNumberValue(std::string_view value, int16_t& destination);
bool ReadLongNumberValue(std::string_view value, int32_t& destination);

// Line writers, each line ended by CR LF.
std::string WriteTextLine(std::string_view key, std::string_view text);
std::string WriteFlagLine(std::string_view key, bool flag);
std::string WriteNumberLine(std::string_view key, int32_t number);

// True when the name, cut to 30, equals an entry of NonSysopList exactly.
bool NonSysopListed(const Settings& settings, std::string_view name);

}  // namespace vexa::config
