// The Stamp entries of VEXA.CNF: the named moments "since" scans from.
#pragma once

#include <string>
#include <string_view>

#include "config/ReadSettings.h"
#include "config/Settings.h"

namespace vexa::config {

// Reads a "Stamp name" line, given its key and trimmed value; a bad line is reported.
void ReadStamp(const SettingsInput& input, std::string_view line, std::string_view key,
               std::string_view value);
std::string WriteStamp(const StampEntry& entry);

// Makes the first Stamp entry named word the selected one; nothing changes when none is.
void SelectStamp(Settings& settings, std::string_view word);

}  // namespace vexa::config
