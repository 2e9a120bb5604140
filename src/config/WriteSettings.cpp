// WriteSettings: the whole of VEXA.CNF written back from the values in memory.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "config/Defines.h"
#include "config/FileRatio.h"
#include "config/ReadSettings.h"
#include "config/Stamps.h"
#include "config/ValueReaders.h"
#include "config/WriteSettings.h"
#include "platform/FileWrites.h"

namespace vexa::config {

namespace {

const char* PauseWord(char letter) {
  if (letter == 'E') return "Enter";
  if (letter == 'S') return "Space";
  return "Random";
}

}  // namespace

std::string SettingsText(const Settings& s) {
  // One entry a line, each with its CR LF. A kept line goes back at its own number: in the order
  // of their numbers, each is put in before the entry that would otherwise take that number, and
  // those past the last entry follow it.
  std::string whole;
  whole.reserve(4096);
  const std::vector<BadSettingsLine>& kept = s.UnusableLines;
  size_t nextKept = 0;
  size_t linesDone = 0;
  const auto line = [&](const std::string& written) {
    while (nextKept < kept.size() && static_cast<size_t>(kept[nextKept].number - 1) <= linesDone) {
      whole += kept[nextKept++].text;
      whole += "\r\n";
      ++linesDone;
    }
    whole += written;
    ++linesDone;
  };
  line(WriteTextLine("BoardName", s.BoardName));
  line(WriteTextLine("Country", s.Country));
  line(WriteTextLine("LogTotalsTitle", s.LogTotalsTitle));
  line(WriteTextLine("WorkingStates", s.WorkingStates));
  line(WriteTextLine("WorkingColour", s.WorkingColour));
  line(WriteTextLine("Postman", s.Postman));
  line(WriteFlagLine("USdate", s.USdate));
  line(WriteFlagLine("PauseTimer", s.PauseTimer));
  line(WriteTextLine("EchoString", s.EchoString));
  line(WriteTextLine("MailDrive", s.MailDrive));
  line(WriteTextLine("LogBodge", s.LogBodge));
  line(WriteTextLine("PhoneText", s.PhoneText));
  line(WriteNumberLine("MinPhoneLen", s.MinPhoneLen));
  line(WriteNumberLine("MinPasswordLen", s.MinPasswordLen));
  line(WriteNumberLine("PauseWait", s.PauseWait));
  line(WriteNumberLine("LastN", s.LastN));
  line(WriteNumberLine("VerifyOdds", s.VerifyOdds));
  line(WriteNumberLine("VerifyTries", s.VerifyTries));
  line(WriteNumberLine("DataBaseFormat", s.DataBaseFormat));
  if (s.TimeStamp != 0) line(WriteNumberLine("TimeStamp", s.TimeStamp));
  if (s.LastScan != 0) line(WriteNumberLine("LastScan", s.LastScan));
  line(WriteTextLine("DegradeLevel", s.DegradeLevel));
  line(WriteTextLine("Pause", PauseWord(s.Pause)));
  // Each list from its head: the reverse of the order in which it was read.
  for (const std::string& name : s.NonSysopList) line(WriteTextLine("NonSysop", name));
  for (const FileRatioEntry& entry : s.FileRatioList) line(WriteFileRatio(entry));
  for (const DefineEntry& entry : s.DefineList) line(WriteDefine(entry));
  for (const StampEntry& entry : s.StampList) line(WriteStamp(entry));
  // So a line the sysop mistyped stays among the lines around it, and a file written by a run
  // stays as it is from run to run.
  for (; nextKept < kept.size(); ++nextKept) {
    whole += kept[nextKept].text;
    whole += "\r\n";
  }
  return whole;
}

// Under the lock no other run is between its re-read and its rename; the new file is written
// beside the old one and renamed over it (WriteWholeFile, which first removes the temporary files
// of runs killed outright), so a failure (reported as a run-time error) leaves the old file as it
// was.
void WriteSettings(const platform::PathMap& paths, const std::string& path,
                   const SettingsRead& read, const Settings& settings,
                   platform::WriteAhead* ahead) {
  platform::FileLock lock;
  platform::CheckIo(lock.Acquire(paths, path, kSettingsLockWaitMs));
  if (read.bytes && SameSingleValues(read.values, settings)) {
    const std::optional<std::string> bytesNow = ReadSettingsBytes(paths, path);
    if (bytesNow == read.bytes) {
      // Reading it again would give the settings it gave at start, with nothing to apply.
      if (read.text == *bytesNow) {
        if (ahead != nullptr) ahead->Drop();
        return;
      }
      bool done = false;
      if (ahead != nullptr) platform::CheckIo(ahead->Finish(paths, path, done));
      if (!done) platform::CheckIo(platform::WriteWholeFile(paths, path, read.text));
      return;
    }
  }
  // The file as it is now; its lists come back in the reverse of their order there, so the
  // write flips them as every run does.
  // Its unusable lines are those of the file now: one the sysop mended meanwhile is gone.
  Settings onDisk;
  std::optional<std::string> bytesNow;
  ReadSettingsFile(SettingsInput(onDisk), paths, path, &bytesNow);
  ApplyChanges(read.values, settings, onDisk);
  const std::string text = SettingsText(onDisk);
  // A file that would come out byte for byte as it is stays untouched: no temporary, no sync.
  // What was written ahead is not what is wanted: it goes once this write is done, its sync
  // having run beside this one's.
  if (bytesNow && *bytesNow == text) {
    if (ahead != nullptr) ahead->Drop();
    return;
  }
  platform::CheckIo(platform::WriteWholeFile(paths, path, text));
  if (ahead != nullptr) ahead->Drop();
}

void BeginSettingsWrite(const platform::PathMap& paths, const std::string& path,
                        const SettingsRead& read, const Settings& settings,
                        platform::WriteAhead& ahead) {
  if (ahead.Begun() || !read.bytes || read.text == *read.bytes) return;
  if (SameSingleValues(read.values, settings)) ahead.Begin(paths, path, read.text);
}

}  // namespace vexa::config
