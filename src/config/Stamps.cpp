// Stamp entries: names a command-line word selects for the "since" message scan.
#include <string>

#include "config/Defines.h"
#include "config/ReadSettings.h"
#include "config/Stamps.h"
#include "config/ValueReaders.h"

namespace vexa::config {

// Turns Stamp lines into list entries and back into file text, and points the settings at the
// entry a word names.
void ReadStamp(const SettingsInput& input, std::string_view line, std::string_view key,
               std::string_view value) {
  StampEntry entry;
  entry.StampName = EntryNameOfKey(key);
  // Only missing quotes fail here; a text over 80 characters is cut and kept.
  if (!ReadTextValue(value, entry.StampText)) {
    input.Report(line);
    return;
  }
  input.settings.StampList.push_front(std::move(entry));
}

std::string WriteStamp(const StampEntry& entry) {
  return WriteTextLine("Stamp " + entry.StampName, entry.StampText);
}

void SelectStamp(Settings& settings, std::string_view word) {
  for (const StampEntry& entry : settings.StampList) {
    if (entry.StampName == word) {
      // Points into the list's own node: push_front leaves it valid, removing the entry does not.
      settings.SelectedStamp = &entry;
      return;
    }
  }
}

}  // namespace vexa::config
