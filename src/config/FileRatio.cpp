// File-ratio levels: Trougher and Uploader lines, validated, kept and written back.
#include <string>
#include <vector>

#include "config/FileRatio.h"
#include "config/ReadSettings.h"
#include "config/ValueReaders.h"
#include "text/Text.h"

namespace vexa::config {

namespace {

// A ratio word that is not a number (or does not fit the field) counts as 0, without a report
// of its own.
int16_t RatioOf(const std::string& word) {
  int16_t ratio = 0;
  return ReadNumberValue(word, ratio) ? ratio : 0;
}

}  // namespace

void ReadFileRatio(const SettingsInput& input, std::string_view line, bool isTrougher,
                   std::string_view value) {
  std::string text;
  if (!ReadTextValue(value, text)) {
    input.Report(line);
    return;
  }
  const std::vector<std::string> words = text::Words(text);
  if (words.size() % 2 != 0) {
    input.Report(line);
    return;
  }
  FileRatioEntry entry;
  entry.IsTrougher = isTrougher;
  int unknownKeywords = 0;  // each reported, after the pairs: the other pairs still count
  for (size_t i = 0; i < words.size(); i += 2) {
    const std::string& keyword = words[i];
    const std::string& word = words[i + 1];
    if (keyword == "Level") {
      entry.Level = word.front();
    } else if (keyword == "FileRatio") {
      entry.FileRatio = RatioOf(word);
    } else if (keyword == "ByteRatio") {
      entry.ByteRatio = RatioOf(word);
    } else if (keyword == "ToLevel") {
      entry.ToLevel = word.front();
    } else if (keyword == "Message") {
      entry.Message = text::Cut(word, kMessageWordMax);
    } else {
      ++unknownKeywords;
    }
  }
  const bool given = entry.Level != '?' && (entry.FileRatio != 0 || entry.ByteRatio != 0);
  for (int i = 0; i < unknownKeywords; ++i) input.Report(line, !given);
  if (given) {
    input.settings.FileRatioList.push_front(entry);
  } else {
    input.Report(line);
  }
}

std::string WriteFileRatio(const FileRatioEntry& entry) {
  std::string text = "Level ";
  text += entry.Level;
  if (entry.FileRatio != 0) text += " FileRatio " + std::to_string(entry.FileRatio);
  if (entry.ByteRatio != 0) text += " ByteRatio " + std::to_string(entry.ByteRatio);
  if (entry.ToLevel != '?') {
    text += " ToLevel ";
    text += entry.ToLevel;
  }
  if (!entry.Message.empty()) text += " Message " + entry.Message;
  return WriteTextLine(entry.IsTrougher ? "Trougher" : "Uploader", text);
}

}  // namespace vexa::config
