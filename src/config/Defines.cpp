// Define entries: command-line abbreviations, expanded before any word is looked at.
#include <string>
#include <vector>

#include "config/Defines.h"
#include "config/ReadSettings.h"
#include "config/ValueReaders.h"
#include "text/Text.h"

namespace vexa::config {

std::string EntryNameOfKey(std::string_view key) {
  // The second space-separated word, found in place (a search from npos finds nothing).
  const size_t firstEnd = key.find(' ', key.find_first_not_of(' '));
  const size_t start = key.find_first_not_of(' ', firstEnd);
  if (start == std::string_view::npos) return {};
  return text::Cut(key.substr(start, key.find(' ', start) - start), kDefineNameMax);
}

void ReadDefine(const SettingsInput& input, std::string_view line, std::string_view key,
                std::string_view value) {
  DefineEntry entry;
  entry.DefineName = EntryNameOfKey(key);
  if (!ReadLongTextValue(value, entry.DefineValue)) {
    input.Report(line);
    return;
  }
  input.settings.DefineList.push_front(std::move(entry));
}

// A line is read as its first 255 characters, so a long value written with the spaces around
// " = " could lose its closing quote, and with it the entry, on the next run. Such a line is
// written in its shortest form, without those spaces (and without the space after "Define" when
// the name is empty): it is then no longer than the line it was read from.
std::string WriteDefine(const DefineEntry& entry) {
  std::string line = WriteTextLine("Define " + entry.DefineName, entry.DefineValue);
  const size_t length = line.size() - 2;  // without CR LF
  if (length > static_cast<size_t>(kLongTextMax)) {
    const std::string key = entry.DefineName.empty() ? "Define" : "Define " + entry.DefineName;
    line = key + "='" + entry.DefineValue + "'\r\n";
  }
  return line;
}

bool ExpandDefines(const Settings& settings, std::string& commandText) {
  bool replaced = false;
  std::string expanded;
  for (const std::string& whole : text::Words(commandText)) {
    const std::string word = text::Cut(whole, kDefineNameMax);
    const DefineEntry* match = nullptr;
    for (const DefineEntry& entry : settings.DefineList) {
      if (entry.DefineName == word) {
        match = &entry;
        break;
      }
    }
    expanded += ' ';
    if (match != nullptr) {
      expanded += match->DefineValue;
      replaced = true;
    } else {
      expanded += word;
    }
  }
  commandText = text::Cut(expanded, kLongTextMax);
  return replaced;
}

void ExpandAllDefines(const Settings& settings, std::string& commandText) {
  for (int pass = 0; pass < kMaxDefinePasses; ++pass) {
    if (!ExpandDefines(settings, commandText)) return;
  }
}

}  // namespace vexa::config
