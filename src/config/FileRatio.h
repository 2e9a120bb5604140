// The file-ratio entries of VEXA.CNF: the ratio levels of the access levels.
#pragma once

#include <string>
#include <string_view>

#include "config/ReadSettings.h"
#include "config/Settings.h"

namespace vexa::config {

// Reads a line of file-ratio levels, given its trimmed value; a bad line is reported.
void ReadFileRatio(const SettingsInput& input, std::string_view line, bool isTrougher,
                   std::string_view value);
std::string WriteFileRatio(const FileRatioEntry& entry);

}  // namespace vexa::config
