// Writing VEXA.CNF back whole at the end of the run.
#pragma once

#include <string>

#include "config/Settings.h"
#include "platform/PathMap.h"

namespace vexa::config {

// The write-back, under VEXA.CNF's lock (waited for at most kSettingsLockWaitMs): the file is
// read again as it is now (in silence), every single-valued setting this run changed (its value
// differs from the one read at start) is put into it, and the whole is written in the order of
// SettingsText, with every line of it that set nothing (UnusableLines) kept as it stands at its
// own line number, so the sysop can mend it. So runs that overlap and the sysop's hand edits keep
// each other's changes, and a command changes a setting just by setting its field. A failure ends
// the run with a run-time error; the old file stays.
// When the file is still byte for byte as it was read and the run changed no setting, it is not
// read again: what to write is the text of the file as read.
void WriteSettings(const platform::PathMap& paths, const std::string& path,
                   const SettingsRead& read, const Settings& settings);
constexpr int kSettingsLockWaitMs = 10000;

// The whole file as WriteSettings writes it: the settings, then the lines of UnusableLines,
// each put back at its own line number (or at the end when the file is shorter now).
std::string SettingsText(const Settings& settings);

}  // namespace vexa::config
