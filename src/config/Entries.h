// The repeatable entries of VEXA.CNF: file-ratio levels, Define abbreviations, Stamp names.
#pragma once

#include <string>
#include <string_view>

#include "config/ConfigFile.h"
#include "config/Settings.h"

namespace vexa::config {

// Readers for one line, given its key and trimmed value; bad lines are reported.
void ReadFileRatio(const SettingsInput& input, std::string_view line, bool isTrougher,
                   std::string_view value);
void ReadDefine(const SettingsInput& input, std::string_view line, std::string_view key,
                std::string_view value);
void ReadStamp(const SettingsInput& input, std::string_view line, std::string_view key,
               std::string_view value);

// The name of a "Define name" or "Stamp name" key: its second word, cut to 16; empty when the
// key has no second word.
std::string EntryNameOfKey(std::string_view key);

std::string WriteFileRatio(const FileRatioEntry& entry);
std::string WriteDefine(const DefineEntry& entry);
std::string WriteStamp(const StampEntry& entry);

// One expansion pass over the command-line text; true when a word was replaced.
bool ExpandDefines(const Settings& settings, std::string& commandText);
// Repeats ExpandDefines while it replaces something, at most kMaxDefinePasses times, so a Define
// whose expansion holds its own name cannot keep the run busy for ever.
constexpr int kMaxDefinePasses = 16;
void ExpandAllDefines(const Settings& settings, std::string& commandText);
// Makes the first Stamp entry named word the selected one; nothing changes when none is.
void SelectStamp(Settings& settings, std::string_view word);

}  // namespace vexa::config
