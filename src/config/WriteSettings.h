// Writing VEXA.CNF back whole at the end of the run.
#pragma once

#include <string>

#include "config/Settings.h"
#include "platform/FileWrites.h"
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
// read again: what to write is the text of the file as read, and what ahead wrote of it (see
// BeginSettingsWrite) is put in its place. Whatever ahead holds is gone once this returns.
void WriteSettings(const platform::PathMap& paths, const std::string& path,
                   const SettingsRead& read, const Settings& settings,
                   platform::WriteAhead* ahead = nullptr);

// Starts writing the file back ahead, unless ahead holds a write already, when the file as read
// would be written anew with the settings as they are now (its lists come out flipped, and no
// setting has changed yet): the new file's sync then runs beside the run's work instead of after
// it. A run that ends without WriteSettings drops what ahead holds.
void BeginSettingsWrite(const platform::PathMap& paths, const std::string& path,
                        const SettingsRead& read, const Settings& settings,
                        platform::WriteAhead& ahead);
constexpr int kSettingsLockWaitMs = 10000;

// The whole file as WriteSettings writes it: the settings, then the lines of UnusableLines,
// each put back at its own line number (or at the end when the file is shorter now).
std::string SettingsText(const Settings& settings);

}  // namespace vexa::config
