// ReadSettings: VEXA.CNF read line by line at start-up, and the report of a bad line.
#include <array>
#include <string>
#include <string_view>

#include "app/Run.h"
#include "config/ConfigFile.h"
#include "config/Entries.h"
#include "platform/Files.h"
#include "terminal/Input.h"
#include "terminal/Output.h"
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

// Applies one line of the file; a line that is not a valid setting is reported.
void ApplyLine(const SettingsInput& input, const std::string& line) {
  Settings& settings = input.settings;
  const size_t equals = line.find('=');
  // Only the space character is trimmed; other blanks belong to the key or the value.
  const std::string key = text::Trim(std::string_view(line).substr(0, equals), 'B', ' ');
  const std::string value =
      equals == std::string::npos ? std::string() : text::Trim(line.substr(equals + 1), 'B', ' ');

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
    const std::string first = text::ExtractWords(key, 1, 1);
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
  values.DroppedLines = settings.DroppedLines;
  return values;
}

}  // namespace

void ReportConfigError(Run& run, std::string_view line) {
  terminal::NewLine(run);
  terminal::Say(run, 3, "Error [");
  terminal::SayData(run, 13, line);
  terminal::Say(run, 3, "] Please tell sysop");
  terminal::NewLine(run);
  terminal::NewLine(run);
  terminal::PausePrompt(run);
}

void SettingsInput::Report(std::string_view line, bool setsNothing) const {
  if (reportTo != nullptr) {
    // Noted once for "vexa --check", though a line may be shown for each of its faults.
    std::vector<Run::BadSettingsLine>& bad = reportTo->BadSettingsLines;
    if (bad.empty() || bad.back().number != lineNumber) {
      bad.push_back({lineNumber, std::string(line)});
    }
    ReportConfigError(*reportTo, line);
  }
  lineDropped = lineDropped || setsNothing;
}

void ReadSettingsFile(const SettingsInput& input, const Run& run, const std::string& path,
                      std::optional<std::string>* bytes) {
  if (!text::FileExists(run.paths, path)) return;  // every setting keeps its value
  // A link to a file of another owner is not followed: its lines would be shown to the caller.
  CheckIo(platform::CheckLinks(run.paths, path));
  platform::TextReader reader;
  // The file is written back whole, so a Ctrl-Z inside it must not make the rest vanish.
  CheckIo(reader.Open(run.paths, path, platform::CtrlZ::kEndsTextOnlyAtTheEnd));
  std::string copy;
  if (bytes != nullptr) reader.CopyBytesTo(&copy);
  // At least one line, so an empty file is reported as one empty line.
  std::string line;
  do {
    CheckIo(reader.ReadLine(line, kLongTextMax));
    ++input.lineNumber;
    input.lineDropped = false;
    ApplyLine(input, line);
    if (input.lineDropped) input.settings.DroppedLines.push_back(line);
  } while (!reader.AtEnd());
  if (bytes != nullptr) {
    // A final Ctrl-Z is not read as text, so then the copy is not the whole file: none is given.
    int64_t size = 0;
    CheckIo(reader.Size(size));
    if (static_cast<int64_t>(copy.size()) == size) *bytes = std::move(copy);
  }
  reader.Close();
}

void ReadSettings(Run& run) {
  ReadSettingsFile(SettingsInput{run.settings, &run}, run, run.bbs.SettingsPath);
  run.settingsRead = SingleValues(run.settings);
}

void ApplyChanges(const Settings& atStart, const Settings& now, Settings& onDisk) {
  ForEachSingleValue([&](auto field) {
    if (now.*field != atStart.*field) onDisk.*field = now.*field;
  });
}

}  // namespace vexa::config
