// WriteSettings: the whole of VEXA.CNF written back from the values in memory.
#include <map>
#include <optional>
#include <string>

#include "app/Run.h"
#include "config/ConfigFile.h"
#include "config/Entries.h"
#include "platform/Files.h"

namespace vexa::config {

namespace {

const char* PauseWord(char letter) {
  if (letter == 'E') return "Enter";
  if (letter == 'S') return "Space";
  return "Random";
}

// The bad lines of the file as it is now that this run was not shown at start (written there
// meanwhile, by hand), each ended by CR LF: kept at the end of the file, so the next run shows
// them, where those this run showed go, as always.
std::string UnseenBadLines(const Settings& atStart, const Settings& onDisk) {
  std::map<std::string, int> shown;
  for (const std::string& line : atStart.DroppedLines) ++shown[line];
  std::string kept;
  for (const std::string& line : onDisk.DroppedLines) {
    int& count = shown[line];
    if (count > 0) {
      --count;
    } else {
      kept += line + "\r\n";
    }
  }
  return kept;
}

}  // namespace

std::string SettingsText(const Settings& s) {
  std::string text;
  text += WriteTextLine("BoardName", s.BoardName);
  text += WriteTextLine("Country", s.Country);
  text += WriteTextLine("LogTotalsTitle", s.LogTotalsTitle);
  text += WriteTextLine("WorkingStates", s.WorkingStates);
  text += WriteTextLine("WorkingColour", s.WorkingColour);
  text += WriteTextLine("Postman", s.Postman);
  text += WriteFlagLine("USdate", s.USdate);
  text += WriteFlagLine("PauseTimer", s.PauseTimer);
  text += WriteTextLine("EchoString", s.EchoString);
  text += WriteTextLine("MailDrive", s.MailDrive);
  text += WriteTextLine("LogBodge", s.LogBodge);
  text += WriteTextLine("PhoneText", s.PhoneText);
  text += WriteNumberLine("MinPhoneLen", s.MinPhoneLen);
  text += WriteNumberLine("MinPasswordLen", s.MinPasswordLen);
  text += WriteNumberLine("PauseWait", s.PauseWait);
  text += WriteNumberLine("LastN", s.LastN);
  text += WriteNumberLine("VerifyOdds", s.VerifyOdds);
  text += WriteNumberLine("VerifyTries", s.VerifyTries);
  text += WriteNumberLine("DataBaseFormat", s.DataBaseFormat);
  if (s.TimeStamp != 0) text += WriteNumberLine("TimeStamp", s.TimeStamp);
  if (s.LastScan != 0) text += WriteNumberLine("LastScan", s.LastScan);
  text += WriteTextLine("DegradeLevel", s.DegradeLevel);
  text += WriteTextLine("Pause", PauseWord(s.Pause));
  // Each list from its head: the reverse of the order in which it was read.
  for (const std::string& name : s.NonSysopList) text += WriteTextLine("NonSysop", name);
  for (const FileRatioEntry& entry : s.FileRatioList) text += WriteFileRatio(entry);
  for (const DefineEntry& entry : s.DefineList) text += WriteDefine(entry);
  for (const StampEntry& entry : s.StampList) text += WriteStamp(entry);
  return text;
}

// Under the lock no other run is between its re-read and its rename; the new file is written
// beside the old one and renamed over it (ReplaceFile, which first removes the temporary files of
// runs killed outright), so a failure (reported as a run-time error) leaves the old file as it was.
void WriteSettings(Run& run) {
  const std::string& path = run.bbs.SettingsPath;
  platform::FileLock lock;
  CheckIo(lock.Acquire(run.paths, path, kSettingsLockWaitMs));
  // The file as it is now; its lists come back in the reverse of their order there, so the
  // write flips them as every run does.
  Settings onDisk;
  std::optional<std::string> bytesNow;
  ReadSettingsFile(SettingsInput{onDisk, nullptr}, run, path, &bytesNow);
  ApplyChanges(run.settingsRead, run.settings, onDisk);
  const std::string text = SettingsText(onDisk) + UnseenBadLines(run.settingsRead, onDisk);
  // A file that would come out byte for byte as it is stays untouched: no temporary, no sync.
  if (bytesNow && *bytesNow == text) return;
  CheckIo(platform::ReplaceFile(run.paths, path, text));
}

}  // namespace vexa::config
