// VEXA.CNF: read once at start-up, rewritten whole at the end of the run.
#pragma once

#include <cstdint>
#include <optional>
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

// Reads VEXA.CNF into the run's settings, reporting bad lines, and keeps the values read as
// the run's settingsRead. A link to another owner's file is not read (run-time error 5).
void ReadSettings(Run& run);
// The write-back, under VEXA.CNF's lock (waited for at most kSettingsLockWaitMs): the file is
// read again as it is now (in silence), every single-valued setting this run changed (its value
// differs from the one read at start) is put into it, and the whole is written in the order of
// SettingsText. So runs that overlap and the sysop's hand edits keep each other's changes, and a
// command changes a setting just by setting its field. A failure ends the run with a run-time
// error; the old file stays.
void WriteSettings(Run& run);
constexpr int kSettingsLockWaitMs = 10000;

// Where the lines of VEXA.CNF go: the settings they fill, and the run whose caller is shown the
// bad lines (none: they are passed over in silence, as when the file is read again at the end).
struct SettingsInput {
  Settings& settings;
  Run* reportTo = nullptr;
  // Shows a bad line. setsNothing: the line changed nothing, so it is noted in DroppedLines (a
  // reported line can still set something: a Pause letter, a file-ratio entry).
  void Report(std::string_view line, bool setsNothing = true) const;
  mutable bool lineDropped = false;  // the line being read was reported and set nothing
  mutable int lineNumber = 0;        // of the line being read, from 1
};

// Reads every line of the file at path into the settings; a missing file changes nothing. A
// Ctrl-Z ends the text only as the file's last byte. With bytes given, it is set to the file's
// whole content when the file is there and read whole (left empty otherwise).
void ReadSettingsFile(const SettingsInput& input, const Run& run, const std::string& path,
                      std::optional<std::string>* bytes = nullptr);

// Sets in onDisk every single-valued setting whose value now differs from its value atStart.
void ApplyChanges(const Settings& atStart, const Settings& now, Settings& onDisk);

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
