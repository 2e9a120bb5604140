// VEXA.CNF: read once at start-up, rewritten whole at the end of the run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/Settings.h"
#include "platform/PathMap.h"

namespace vexa::config {

// Called for each fault of a bad line as the line is read, with the line as read (a line can
// have more than one fault): the settings then hold what the lines before it gave.
using BadLineShown = std::function<void(std::string_view line)>;

// Reads VEXA.CNF (at path) into the settings and keeps the values read as settingsRead.
// Prints nothing: the bad lines are handed to show as they are read, and returned in file
// order, each once. A link to another owner's file is not read (run-time error 5).
std::vector<BadSettingsLine> ReadSettings(const platform::PathMap& paths, const std::string& path,
                                          Settings& settings, Settings& settingsRead,
                                          const BadLineShown& show = {});
// The write-back, under VEXA.CNF's lock (waited for at most kSettingsLockWaitMs): the file is
// read again as it is now (in silence), every single-valued setting this run changed (its value
// differs from the one read at start) is put into it, and the whole is written in the order of
// SettingsText, with every line of it that set nothing (UnusableLines) kept as it stands at its
// own line number, so the sysop can mend it. So runs that overlap and the sysop's hand edits keep
// each other's changes, and a command changes a setting just by setting its field. A failure ends
// the run with a run-time error; the old file stays.
void WriteSettings(const platform::PathMap& paths, const std::string& path,
                   const Settings& settingsRead, const Settings& settings);
constexpr int kSettingsLockWaitMs = 10000;

// Where the lines of VEXA.CNF go: the settings they fill, and who is shown the bad lines (none:
// they are passed over in silence, as when the file is read again at the end).
struct SettingsInput {
  explicit SettingsInput(Settings& into, const BadLineShown* shownTo = nullptr)
      : settings(into), show(shownTo) {}
  Settings& settings;
  const BadLineShown* show;
  // Notes a fault of the line being read. setsNothing: the line changed nothing, so it is kept
  // in UnusableLines (a reported line can still set something: a Pause letter, a file-ratio
  // entry).
  void Report(std::string_view line, bool setsNothing = true) const;
  mutable bool lineDropped = false;          // the line being read was reported and set nothing
  mutable int lineNumber = 0;                // of the line being read, from 1
  mutable std::vector<BadSettingsLine> bad;  // each reported line once, in file order
};

// Reads every line of the file at path into the settings; a missing file changes nothing. A
// Ctrl-Z ends the text only as the file's last byte. With bytes given, it is set to the file's
// whole content when the file is there and read whole (left empty otherwise).
void ReadSettingsFile(const SettingsInput& input, const platform::PathMap& paths,
                      const std::string& path, std::optional<std::string>* bytes = nullptr);

// Sets in onDisk every single-valued setting whose value now differs from its value atStart.
void ApplyChanges(const Settings& atStart, const Settings& now, Settings& onDisk);

// The whole file as WriteSettings writes it: the settings, then the lines of UnusableLines,
// each put back at its own line number (or at the end when the file is shorter now).
std::string SettingsText(const Settings& settings);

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
