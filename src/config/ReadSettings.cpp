// ReadSettings: VEXA.CNF read line by line at start-up; its bad lines noted and handed on.
#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "config/Defines.h"
#include "config/FileRatio.h"
#include "config/ReadSettings.h"
#include "config/Stamps.h"
#include "config/ValueReaders.h"
#include "config/WriteSettings.h"
#include "platform/FileReaders.h"
#include "platform/FileWrites.h"
#include "text/Text.h"

namespace vexa::config {

namespace {

using TextField = std::string Settings::*;
using NumberField = int16_t Settings::*;

struct TextKey {
  std::string_view key;
  TextField field;
};
struct NumberKey {
  std::string_view key;
  NumberField field;
};

constexpr std::array<TextKey, 11> kTextKeys{{
    {"Country", &Settings::Country},
    {"WorkingStates", &Settings::WorkingStates},
    {"WorkingColour", &Settings::WorkingColour},
    {"Postman", &Settings::Postman},
    {"DegradeLevel", &Settings::DegradeLevel},
    {"PhoneText", &Settings::PhoneText},
    {"MailDrive", &Settings::MailDrive},
    {"EchoString", &Settings::EchoString},
    {"LogTotalsTitle", &Settings::LogTotalsTitle},
    {"LogBodge", &Settings::LogBodge},
    {"BoardName", &Settings::BoardName},
}};

constexpr std::array<NumberKey, 7> kNumberKeys{{
    {"MinPasswordLen", &Settings::MinPasswordLen},
    {"MinPhoneLen", &Settings::MinPhoneLen},
    {"LastN", &Settings::LastN},
    {"VerifyOdds", &Settings::VerifyOdds},
    {"VerifyTries", &Settings::VerifyTries},
    {"PauseWait", &Settings::PauseWait},
    {"DataBaseFormat", &Settings::DataBaseFormat},
}};

void ReadPause(const SettingsInput& input, std::string_view line, std::string_view value) {
  std::string text;
  if (!ReadTextValue(value, text) || text.empty()) {
    input.Report(line);
    return;
  }
  // The letter is kept even when it is none of E, S, R: the prompt then asks for a random
  // letter and the write-back says Random.
  char& pause = input.settings.Pause;
  pause = text.front();
  if (pause != 'E' && pause != 'S' && pause != 'R') input.Report(line, false);
}

// The text without the spaces before and after it: only the space character is trimmed, other
// blanks belong to the key or the value.
std::string_view WithoutSpaces(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Applies one line of the file; a line that is not a valid setting is reported. Key and value
// are looked at where they stand in the line.
void ApplyLine(const SettingsInput& input, std::string_view line) {
  Settings& settings = input.settings;
  const size_t equals = line.find('=');
  const std::string_view key = WithoutSpaces(line.substr(0, equals));
  const std::string_view value = equals == std::string_view::npos
                                     ? std::string_view()
                                     : WithoutSpaces(line.substr(equals + 1));

  for (const TextKey& text : kTextKeys) {
    if (key != text.key) continue;
    if (!ReadTextValue(value, settings.*text.field)) input.Report(line);
    return;
  }
  for (const NumberKey& number : kNumberKeys) {
    if (key != number.key) continue;
    if (!ReadNumberValue(value, settings.*number.field)) input.Report(line);
    return;
  }
  bool ok = true;
  if (key == "USdate") {
    ok = ReadFlagValue(value, settings.USdate);
  } else if (key == "PauseTimer") {
    ok = ReadFlagValue(value, settings.PauseTimer);
  } else if (key == "RandomPause") {
    bool random = false;
    ok = ReadFlagValue(value, random);
    if (ok) settings.Pause = random ? 'R' : 'E';
  } else if (key == "Pause") {
    ReadPause(input, line, value);
  } else if (key == "TimeStamp") {
    ok = ReadLongNumberValue(value, settings.TimeStamp);
  } else if (key == "LastScan") {
    ok = ReadLongNumberValue(value, settings.LastScan);
  } else if (key == "NonSysop") {
    std::string name;
    ok = ReadTextValue(value, name);
    if (ok) settings.NonSysopList.push_front(text::Cut(name, kNameMax));
  } else if (key == "Trougher" || key == "Uploader") {
    ReadFileRatio(input, line, key == "Trougher", value);
  } else {
    const std::string_view first = key.substr(0, key.find(' '));  // the key has no leading space
    if (first == "Define") {
      ReadDefine(input, line, key, value);
    } else if (first == "Stamp") {
      ReadStamp(input, line, key, value);
    } else {
      ok = false;
    }
  }
  if (!ok) input.Report(line);
}

// The values a run compares with at the write-back: the settings without their lists.
Settings SingleValues(const Settings& settings) {
  Settings values;
  ForEachSingleValue([&](auto field) { values.*field = settings.*field; });
  return values;
}

// A line kept for the sysop to mend is kept whole, however long; only its first 255 characters
// are read as a setting.
constexpr size_t kKeptLineMax = std::numeric_limits<size_t>::max();

bool OnlySpaces(const std::string& line) {
  return line.find_first_not_of(' ') == std::string::npos;
}

}  // namespace

void SettingsInput::Report(std::string_view line, bool setsNothing) const {
  // Noted once, though a line may be shown for each of its faults.
  if (bad.empty() || bad.back().number != lineNumber)
    bad.push_back({lineNumber, std::string(line)});
  if (show != nullptr && *show) (*show)(line);
  lineDropped = lineDropped || setsNothing;
}

void ReadSettingsFile(const SettingsInput& input, const platform::PathMap& paths,
                      const std::string& path, std::optional<std::string>* bytes) {
  if (!text::FileExists(paths, path)) return;  // every setting keeps its value
  // A link to a file of another owner is not followed: its lines would be shown to the caller.
  platform::CheckIo(platform::CheckLinks(paths, path));
  platform::TextReader reader;
  // The file is written back whole, so a Ctrl-Z inside it must not make the rest vanish.
  platform::CheckIo(reader.Open(paths, path, platform::CtrlZ::kEndsTextOnlyAtTheEnd));
  std::string copy;
  if (bytes != nullptr) reader.CopyBytesTo(&copy);
  // At least one line, so an empty file is reported as one empty line.
  std::string whole;
  do {
    platform::CheckIo(reader.ReadLine(whole, kKeptLineMax));
    ++input.lineNumber;
    input.lineDropped = false;
    ApplyLine(input, std::string_view(whole).substr(0, kLongTextMax));
    if (input.lineDropped && !OnlySpaces(whole)) {
      input.settings.UnusableLines.push_back({input.lineNumber, whole});
    }
  } while (!reader.AtEnd());
  if (bytes != nullptr) {
    // A final Ctrl-Z is not read as text, so then the copy is not the whole file: none is given.
    int64_t size = 0;
    platform::CheckIo(reader.Size(size));
    if (static_cast<int64_t>(copy.size()) == size) *bytes = std::move(copy);
  }
  reader.Close();
}

std::vector<BadSettingsLine> ReadSettings(const platform::PathMap& paths, const std::string& path,
                                          Settings& settings, SettingsRead& read,
                                          const BadLineShown& show) {
  const SettingsInput input(settings, &show);
  read.bytes.reset();
  ReadSettingsFile(input, paths, path, &read.bytes);
  read.values = SingleValues(settings);
  // The settings are those of the file alone, as the write-back's own reading would give them.
  read.text = SettingsText(settings);
  return input.bad;
}

std::optional<std::string> ReadSettingsBytes(const platform::PathMap& paths,
                                             const std::string& path) {
  if (!text::FileExists(paths, path)) return std::nullopt;
  platform::CheckIo(platform::CheckLinks(paths, path));
  platform::SharedFile file;
  platform::CheckIo(file.Open(paths, path));
  int64_t size = 0;
  platform::CheckIo(file.Size(size));
  // One byte more than the size asks for the end; a file that grew meanwhile is read on.
  std::string bytes(static_cast<size_t>(std::max<int64_t>(size, 0)) + 1, '\0');
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    size_t got = 0;
    platform::CheckIo(file.Read(bytes.data() + used, bytes.size() - used, got));
    if (got == 0) break;
    used += got;
  }
  bytes.resize(used);
  return bytes;
}

bool SameSingleValues(const Settings& a, const Settings& b) {
  bool same = true;
  ForEachSingleValue([&](auto field) { same = same && a.*field == b.*field; });
  return same;
}

void ApplyChanges(const Settings& atStart, const Settings& now, Settings& onDisk) {
  ForEachSingleValue([&](auto field) {
    if (now.*field != atStart.*field) onDisk.*field = now.*field;
  });
}

}  // namespace vexa::config
