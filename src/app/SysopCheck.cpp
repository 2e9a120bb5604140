// The sysop's check: the run's start-up done on a host with no caller (nothing shown, no key
// awaited), then every BBS file the words would open looked at, and every word classified.
#include "app/SysopCheck.h"
#include "app/Defaults.h"

#include <algorithm>
#include <random>
#include <string_view>

#include "app/BbsPaths.h"
#include "app/CommandLine.h"
#include "app/Run.h"
#include "bbsdata/MessageArea.h"
#include "config/ConfigFile.h"
#include "config/Entries.h"
#include "outbound/Outbound.h"
#include "platform/Charset.h"
#include "platform/FileReaders.h"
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

// Edits between two words, a swap of neighbours counting as one.
int EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<int>(i);
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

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

// The files a command word opens, beyond GT.CNF and VEXA.CNF.
void FilesOfCommand(Checker& check, const std::string& word, const RunOptions& options) {
  const BbsPaths& bbs = check.run.bbs;
  auto mailout = [&] { check.File("MAILOUT", outbound::MailoutDirectory(check.run), true); };
  if (word == "gtlog") {
    check.File("GT.LOG", bbs.CallLogPath);
    check.File("USER.CTL", bbs.UserFilePath);
    check.File("SYSOP.BBS", bbs.SysopFilePath);
    if (options.sysoploc) check.File("NODELIST.BBS", bbs.NodelistPath);
  } else if (word == "netlog") {
    check.File("GTNET.LOG", bbs.GtNetLogPath);
    check.File("NODELIST.BBS", bbs.NodelistPath);
  } else if (word == "outbound") {
    mailout();
    check.File("NODELIST.BBS", bbs.NodelistPath);
  } else if (word == "mailout") {
    mailout();
  } else if (word == "messages") {
    check.File("GTMDIR.BBS", bbs.AreaListPath);
    check.File("USER.CTL", bbs.UserFilePath);
    check.File("SYSOP.BBS", bbs.SysopFilePath);
    check.File("GT.LOG", bbs.CallLogPath, false, "the scan's tag lines will make it");
    AreasOfList(check);
  } else if (word == "verify") {
    check.File("USER.CTL", bbs.UserFilePath);
    check.File("SYSOP.BBS", bbs.SysopFilePath);
    check.File("sysop's message area", bbs.SysopMessageDir, true);
  } else if (word == "change") {
    check.File("USER.CTL", bbs.UserFilePath);
  } else if (word == "chat") {
    check.File("SYSOP.BBS", bbs.SysopFilePath);
  }
}

bool NeedsCaller(const std::string& word) {
  return word == "verify" || word == "change" || word == "door.sys" || word == "chat" ||
         word == "baud?";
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

void CheckSettingsLines(Checker& check) {
  for (const config::BadSettingsLine& bad : check.run.BadSettingsLines) {
    check.Problem("VEXA.CNF line " + std::to_string(bad.number) +
                  " is bad: " + text::Printable(bad.text));
  }
}

}  // namespace

std::string LikelyWord(const std::string& word, const std::vector<std::string>& known) {
  const std::string upper = text::UpperCase(word);
  for (const std::string& candidate : known) {
    if (text::UpperCase(candidate) == upper) return candidate;
  }
  std::string best;
  int bestDistance = 3;
  for (const std::string& candidate : known) {
    const int distance = EditDistance(upper, text::UpperCase(candidate));
    // A short word is not "meant" by something that shares nothing with it.
    if (distance < bestDistance && distance < static_cast<int>(candidate.size())) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

int RunSysopCheck(const std::vector<std::string>& words,
                  const std::vector<std::string>& environment, std::ostream& out) {
  QuietPlatform host(environment);
  Run run(host, words);
  Checker check{run, out, true, {}};
  try {
    app::SetDefaults(run);
    CheckCharsets(check, environment);
    const bool located = LocateBbsFiles(run);
    check.File("GT.CNF", run.bbs.ConfigPath);
    if (!located) {
      if (text::FileExists(run.paths, run.bbs.ConfigPath)) check.Problem("GT.CNF has no LO line");
      if (run.bbs.BbsDir.empty()) check.Problem("GTPATH is not set");
      return 1;
    }
    check.File("VEXA.CNF", run.bbs.SettingsPath, false, "the defaults are used");
    run.BadSettingsLines =
        config::ReadSettings(run.paths, run.bbs.SettingsPath, run.settings, run.settingsRead);
    CheckSettingsLines(check);

    std::string commandText = JoinArguments(words);
    config::ExpandAllDefines(run.settings, commandText);
    std::vector<std::string> known = OptionWordList();
    const std::vector<std::string> commands = CommandWordList();
    known.insert(known.end(), commands.begin(), commands.end());
    for (const config::DefineEntry& define : run.settings.DefineList)
      known.push_back(define.DefineName);
    for (const config::StampEntry& stamp : run.settings.StampList) known.push_back(stamp.StampName);

    const std::vector<std::string> expanded = text::Words(commandText);
    for (const std::string& word : expanded) ApplyOptionWord(run, text::Cut(word, kWordMax));
    bool callerNeeded = run.options.door || run.options.ansiQuery || run.options.personal;
    for (const std::string& word : expanded) {
      const std::string cut = text::Cut(word, kWordMax);
      callerNeeded = callerNeeded || NeedsCaller(cut) || (cut == "gtlog" && run.options.sincelast);
      if (std::find(known.begin(), known.end(), cut) != known.end()) continue;
      const std::string likely = LikelyWord(cut, known);
      check.Problem("word \"" + text::Printable(cut) + "\" is no option, command, Define or Stamp" +
                    (likely.empty() ? "" : "; did you mean \"" + likely + "\"?"));
    }
    if (callerNeeded) check.File("GTUSER.BBS", run.bbs.CallerFilePath);
    for (const std::string& word : expanded) FilesOfCommand(check, word, run.options);
  } catch (const platform::RunTimeFailure& failure) {
    check.Problem("Runtime error " + std::to_string(failure.error.code) + ": " +
                  text::Printable(failure.error.path) + ": " + failure.error.reason);
  }
  if (check.allWell) out << "all is well\n";
  return check.allWell ? 0 : 1;
}

}  // namespace vexa::app
