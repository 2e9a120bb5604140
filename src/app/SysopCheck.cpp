// The sysop's check: the run's start-up done on a host with no caller (nothing shown, no key
// awaited), then every BBS file the words would open looked at, and every word classified.
#include "app/SysopCheck.h"
#include "app/Defaults.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <string_view>

#include "app/BbsPaths.h"
#include "app/CommandLine.h"
#include "app/Run.h"
#include "bbsdata/MessageArea.h"
#include "config/Defines.h"
#include "config/ReadSettings.h"
#include "outbound/OutboundReport.h"
#include "platform/Charset.h"
#include "platform/FileReaders.h"
#include "platform/FileWrites.h"
#include "platform/LineTimeout.h"
#include "platform/Platform.h"
#include "platform/SystemClock.h"
#include "text/Text.h"

namespace vexa::app {

namespace {

// A host with no caller: output dropped, no keyboards, the caller's input already at its end
// (so a pause prompt after a bad settings line goes on at once), the real clock.
class QuietPlatform : public platform::Platform {
 public:
  explicit QuietPlatform(std::vector<std::string> environment)
      : environment_(std::move(environment)) {}
  void WriteOutput(std::string_view) override {}
  void FlushOutput() override {}
  void SysopLine(std::string_view) override {}  // the check says it all on its own
  bool HasLocalScreen() override { return false; }
  void LocalWrite(std::string_view) override {}
  void LocalSetColour(int) override {}
  void LocalClearScreen() override {}
  void LocalMoveCursor(int, int) override {}
  void LocalCursorDown() override {}
  void LocalCursorLeft() override {}
  bool RemoteInputReady() override { return false; }
  int ReadRemoteKey() override { return platform::kNoKey; }
  bool RemoteInputEnded() override { return true; }
  bool HasLocalKeyboard() override { return false; }
  bool LocalKeyPressed() override { return false; }
  int ReadLocalKey() override { return platform::kNoKey; }
  void WaitForKeys(int) override {}
  platform::DateTime Now() override { return platform::SystemNow(); }
  int64_t MonotonicMs() override { return platform::SystemMonotonicMs(); }
  void SeedRandom() override {}
  int Random(int range) override {
    return range <= 0 ? 0 : std::uniform_int_distribution<int>(0, range - 1)(random_);
  }
  const std::vector<std::string>& EnvironmentBlock() override { return environment_; }

 private:
  std::vector<std::string> environment_;
  std::mt19937 random_;
};

struct Checker {
  Run& run;
  std::ostream& out;
  bool allWell = true;
  std::vector<std::string> seen;  // BBS paths already reported

  void Problem(const std::string& line) {
    out << line << "\n";
    allWell = false;
  }

  // The environment variable a DOS path's drive comes from, when it is not set.
  std::string MissingDriveVariable(const std::string& bbsPath) const {
    const char drive = run.paths.DriveOf(bbsPath);
    if (drive == 0 || run.paths.DriveMapped(drive)) return {};
    return std::string("VEXA_DRIVE_") + drive;
  }

  // One line for a file: where it resolved, and whether it can be read. A file that may be
  // missing without harm (VEXA.CNF: defaults are used) has the note saying why, and is not
  // counted against the check.
  void File(const std::string& label, const std::string& bbsPath, bool directory = false,
            const std::string& whyMayBeMissing = "") {
    if (std::find(seen.begin(), seen.end(), bbsPath) != seen.end()) return;
    seen.push_back(bbsPath);
    const std::string where = label + ": " + bbsPath + " -> " + run.paths.Resolve(bbsPath);
    if (!text::FileExists(run.paths, bbsPath)) {
      const std::string drive = MissingDriveVariable(bbsPath);
      const std::string hint = drive.empty() ? "" : " (" + drive + " is not set)";
      if (!whyMayBeMissing.empty()) {
        out << where << ": not there, " << whyMayBeMissing << hint << "\n";
      } else {
        Problem(where + ": missing" + hint);
      }
      return;
    }
    if (directory) {
      out << where << ": ok\n";
      return;
    }
    platform::SharedFile file;
    const platform::IoError error = file.Open(run.paths, bbsPath);
    if (error) {
      Problem(where + ": unreadable (" + error.reason + ")");
      return;
    }
    out << where << ": ok\n";
  }
};

// Each area GTMDIR.BBS names: its directory and the two control files the scan reads.
void AreasOfList(Checker& check) {
  Run& run = check.run;
  platform::TextReader reader;
  if (!text::FileExists(run.paths, run.bbs.AreaListPath) ||
      reader.Open(run.paths, run.bbs.AreaListPath)) {
    return;  // reported as the area list's own line
  }
  std::string line;
  do {
    if (reader.ReadLine(line, text::kMaxText)) break;
    bbsdata::AreaLine area;
    if (!bbsdata::ParseAreaLine(line, area)) continue;
    check.File("area " + text::Printable(area.Name), area.Directory, true);
    check.File("MESSAGE.CTL", area.Directory + "MESSAGE.CTL");
    check.File("USER_MSG.CTL", area.Directory + "USER_MSG.CTL");
  } while (!reader.AtEnd());
}

// A file the run writes: a line when the running user may not.
void Writable(Checker& check, const std::string& label, const platform::IoError& error) {
  if (error) check.Problem(label + " cannot be written: " + error.reason);
}

// VEXA.CNF is written back by every run, under its lock beside it.
void SettingsWrites(Checker& check) {
  const Run& run = check.run;
  const std::string& path = run.bbs.SettingsPath;
  Writable(check, "VEXA.CNF", platform::CheckMayReplace(run.paths, path));
  const std::string lock = path + ".lock";
  if (text::FileExists(run.paths, lock)) {
    platform::SharedFile file;
    const platform::IoError error = file.Open(run.paths, lock);
    if (error) check.Problem("VEXA.CNF.lock cannot be taken: " + error.reason);
  }
}

// Checks the files the words read or write (FilesOfWords: the command line's table).
void CheckFiles(Checker& check, unsigned files) {
  const BbsPaths& bbs = check.run.bbs;
  const platform::PathMap& paths = check.run.paths;
  if (files & kCallerLine) check.File("GTUSER.BBS", bbs.CallerFilePath);
  if (files & kCallLog) check.File("GT.LOG", bbs.CallLogPath);
  if (files & kCallLogTags) {
    check.File("GT.LOG", bbs.CallLogPath, false, "the scan's tag lines will make it");
  }
  if (files & kUserFile) check.File("USER.CTL", bbs.UserFilePath);
  if (files & kSysopFile) check.File("SYSOP.BBS", bbs.SysopFilePath);
  if (files & kNetLog) check.File("GTNET.LOG", bbs.GtNetLogPath);
  if (files & kNodelist) check.File("NODELIST.BBS", bbs.NodelistPath);
  if (files & kMailout) check.File("MAILOUT", outbound::MailoutDirectory(check.run), true);
  if (files & kAreas) {
    check.File("GTMDIR.BBS", bbs.AreaListPath);
    AreasOfList(check);
  }
  if (files & kSysopArea) {
    check.File("sysop's message area", bbs.SysopMessageDir, true);
    if (text::FileExists(paths, bbs.SysopMessageDir)) {
      Writable(check, "sysop's message area",
               platform::CheckMayCreateIn(paths, bbs.SysopMessageDir));
      const std::string control = bbs.SysopMessageDir + "MESSAGE.CTL";
      if (text::FileExists(paths, control)) {
        Writable(check, "sysop's MESSAGE.CTL", platform::CheckMayReplace(paths, control));
      }
    }
  }
  if (files & kDoorFile) {
    Writable(check, "DOOR.SYS (in the current directory)",
             platform::CheckMayReplace(paths, "DOOR.SYS"));
  }
}

// A BBS path with no root nor drive: taken from the current directory.
bool IsRelative(const std::string& bbsPath) {
  if (bbsPath.empty()) return true;
  if (bbsPath[0] == '/' || bbsPath[0] == '\\') return false;
  return !(bbsPath.size() >= 2 && bbsPath[1] == ':');
}

// The character-set variables the host reads: a value it would refuse is a problem here.
void CheckCharsets(Checker& check, const std::vector<std::string>& environment) {
  for (const char* variable : {"VEXA_CHARSET", "VEXA_CONSOLE_CHARSET"}) {
    const std::string value = text::GetEnvValue(environment, variable);
    if (!platform::CharsetOfSetting(value)) {
      check.Problem(std::string(variable) + "=" + text::Printable(value) +
                    " is not cp437, utf8 or auto (auto would be used)");
    }
  }
}

// The line's time limit the host reads: a value it would refuse is a problem here.
void CheckLineTimeout(Checker& check, const std::vector<std::string>& environment) {
  const std::string value = text::GetEnvValue(environment, "VEXA_LINE_TIMEOUT");
  if (!platform::LineTimeoutOfSetting(value)) {
    check.Problem("VEXA_LINE_TIMEOUT=" + text::Printable(value) +
                  " is not a whole number of seconds (180 would be used)");
  }
}

void CheckSettingsLines(Checker& check, const std::vector<config::BadSettingsLine>& badLines) {
  for (const config::BadSettingsLine& bad : badLines) {
    check.Problem("VEXA.CNF line " + std::to_string(bad.number) +
                  " is bad: " + text::Printable(bad.text));
  }
}

// GT.CNF's "LO ." and the like, as DOS took them: from the directory the run starts in.
void NoteRelativePaths(Checker& check) {
  if (std::none_of(check.seen.begin(), check.seen.end(), IsRelative)) return;
  std::error_code error;
  const std::string here = std::filesystem::current_path(error).string();
  check.out << "relative paths are taken from the current directory: " << (error ? "?" : here)
            << "\n";
}

}  // namespace

int RunSysopCheck(const std::vector<std::string>& words,
                  const std::vector<std::string>& environment, std::ostream& out) {
  QuietPlatform host(environment);
  Run run(host, words);
  Checker check{run, out, true, {}};
  try {
    app::SetDefaults(run);
    CheckCharsets(check, environment);
    CheckLineTimeout(check, environment);
    const bool located = LocateBbsFiles(run);
    check.File("GT.CNF", run.bbs.ConfigPath);
    if (!located) {
      if (text::FileExists(run.paths, run.bbs.ConfigPath)) check.Problem("GT.CNF has no LO line");
      if (run.bbs.BbsDir.empty()) check.Problem("GTPATH is not set");
      NoteRelativePaths(check);
      return 1;
    }
    check.File("VEXA.CNF", run.bbs.SettingsPath, false, "the defaults are used");
    CheckSettingsLines(check, config::ReadSettings(run.paths, run.bbs.SettingsPath, run.settings,
                                                   run.settingsRead));

    SettingsWrites(check);

    std::string commandText = JoinArguments(words);
    config::ExpandAllDefines(run.settings, commandText);
    const std::vector<std::string> known = KnownWords(run.settings);
    const std::vector<std::string> expanded = text::Words(commandText);
    for (const std::string& word : expanded) ApplyOptionWord(run, text::Cut(word, kWordMax));
    for (const std::string& word : expanded) {
      const std::string note = UnknownWordNote(text::Cut(word, kWordMax), known);
      if (!note.empty()) check.Problem(note);
    }
    CheckFiles(check, FilesOfWords(expanded, run.options));
  } catch (const platform::RunTimeFailure& failure) {
    check.Problem("Runtime error " + std::to_string(failure.error.code) + ": " +
                  text::Printable(failure.error.path) + ": " + failure.error.reason);
  }
  NoteRelativePaths(check);
  if (check.allWell) out << "all is well\n";
  return check.allWell ? 0 : 1;
}

}  // namespace vexa::app
