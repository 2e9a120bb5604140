// VEXA.CNF: read once at start-up, rewritten whole at the end of the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/Settings.h"

namespace vexa {
struct Run;
}

namespace vexa::config {

// Start values of the settings, run options, exit code and lists; seeds the random numbers.
void SetDefaults(Run& run);

void ReadSettings(Run& run);
// Writes every setting back. A failure ends the run with a run-time error; the old file stays.
void WriteSettings(Run& run);

// The whole file as WriteSettings writes it.
std::string SettingsText(const Settings& settings);

// Shows a bad line between "Error [" and "] Please tell sysop", then the pause prompt.
void ReportConfigError(Run& run, std::string_view line);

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
