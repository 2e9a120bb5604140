// The Define entries of VEXA.CNF: abbreviations that expand on the command line.
#pragma once

#include <string>
#include <string_view>

#include "config/ReadSettings.h"
#include "config/Settings.h"

namespace vexa::config {

// Reads a "Define name" line, given its key and trimmed value; a bad line is reported.
void ReadDefine(const SettingsInput& input, std::string_view line, std::string_view key,
                std::string_view value);
std::string WriteDefine(const DefineEntry& entry);

// The name of a "Define name" or "Stamp name" key: its second word, cut to 16; empty when the
// key has no second word.
std::string EntryNameOfKey(std::string_view key);

// One expansion pass over the command-line text; true when a word was replaced.
bool ExpandDefines(const Settings& settings, std::string& commandText);
// Repeats ExpandDefines while it replaces something, at most kMaxDefinePasses times, so a Define
// whose expansion holds its own name cannot keep the run busy for ever.
constexpr int kMaxDefinePasses = 16;
void ExpandAllDefines(const Settings& settings, std::string& commandText);

}  // namespace vexa::config
