// Reading VEXA.CNF: once at start-up, and again in silence before the write-back.
#pragma once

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

// Reads VEXA.CNF (at path) into the settings, which hold their defaults (Settings{}) when it is
// called, and keeps in read what the write-back needs of the file as it was. Prints nothing: the
// bad lines are handed to show as they are read, and returned in file order, each once. A link
// to another owner's file is not read (run-time error 5).
std::vector<BadSettingsLine> ReadSettings(const platform::PathMap& paths, const std::string& path,
                                          Settings& settings, SettingsRead& read,
                                          const BadLineShown& show = {});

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

// The whole file at path, read under the rules ReadSettingsFile applies, without reading its
// lines; nothing when the file is not there.
std::optional<std::string> ReadSettingsBytes(const platform::PathMap& paths,
                                             const std::string& path);

// Whether every single-valued setting has the same value in a and b.
bool SameSingleValues(const Settings& a, const Settings& b);

// Sets in onDisk every single-valued setting whose value now differs from its value atStart.
void ApplyChanges(const Settings& atStart, const Settings& now, Settings& onDisk);

}  // namespace vexa::config
