#include "app/MainFlow.h"

#include <algorithm>
#include <new>
#include <string>

#include "app/BbsPaths.h"
#include "app/CommandLine.h"
#include "app/Defaults.h"
#include "app/Help.h"
#include "app/Run.h"
#include "app/SettingsReport.h"
#include "app/TimeCommands.h"
#include "bbsdata/CallerSession.h"
#include "config/WriteSettings.h"
#include "dates/Today.h"
#include "platform/IoError.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::app {

namespace {

constexpr int kAnsiBit = 1;
constexpr int kUnreadBit = 2;
constexpr int kLogonBit = 4;
constexpr int kMessagesBit = 8;

// Adds one line to the failure text; with no memory left for it, the text stays as it was.
void AddLine(std::string& errors, const auto& makeLine) {
  try {
    errors += makeLine();
    errors += '\n';
  } catch (const std::bad_alloc&) {
  }
}

int MainFlow(Run& run) {
  app::SetDefaults(run);
  run.screen.title = kProgramTitle;
  // What is shown before the command line is read (a missing GT.CNF, a bad settings line) is
  // plain too, unless the words as given hold "door".
  if (NoColourAtShell(run) &&
      std::find(run.args.begin(), run.args.end(), "door") == run.args.end()) {
    run.screen.output.AnsiOn = false;
  }
  if (!LocateBbsFiles(run)) return 0;  // nothing is read or written
  ReadRunSettings(run);
  TakeToday(run);
  if (run.args.empty()) {
    ShowHelp(run);
    terminal::TellSysop(run.screen,
                        "no words given: vexa --help lists them, man vexa explains them");
  } else {
    RunCommandLine(run);
  }
  run.ExitLevel = ComputeExitLevel(run);
  // Leaves the caller's terminal in colour 7 with nothing visible added; a file (a bulletin)
  // gets the colour alone, without the bytes that would be erased.
  if (run.screen.output.AnsiOn) {
    terminal::Say(run.screen, 7, run.screen.platform.OutputIsFile() ? "" : "*\b \b");
  }
  config::WriteSettings(run.paths, run.bbs.SettingsPath, run.settingsRead, run.settings,
                        &run.settingsAhead);
  return run.ExitLevel & 0xFF;
}

}  // namespace

int16_t ComputeExitLevel(Run& run) {
  const RunOptions& options = run.options;
  int level = run.ExitLevel;
  if (options.ansiQuery && run.screen.output.AnsiOn) level += kAnsiBit;
  if (options.unreadQuery && run.exitFlags.UnreadMailFound) level += kUnreadBit;
  if (options.logonOKQuery && !run.exitFlags.PasswordLineSeen) level += kLogonBit;
  if (options.msgexit && run.exitFlags.NewMessagesFound) level += kMessagesBit;
  if (options.baudQuery) {
    bbsdata::ReadCallerSession(run);
    int32_t speed = 0;
    if (!text::ParseWholeNumber(run.caller.SpeedWord, speed)) speed = 0;
    level = speed / 100;
  }
  return static_cast<int16_t>(level);
}

int RunProgram(Run& run, std::string& errors) {
  terminal::HoldOutput(run.screen);
  try {
    const int code = MainFlow(run);
    terminal::FlushOutput(run.screen);
    return code;
  } catch (const platform::RunTimeFailure& failure) {
    // Settings are not written after a failure: what was written ahead goes.
    run.settingsAhead.Drop();
    terminal::FlushOutput(run.screen);
    const platform::IoError& error = failure.error;
    // The path is built from the BBS's files and GTPATH: no control character of it reaches
    // the terminal.
    AddLine(errors, [&] {
      return "Runtime error " + std::to_string(error.code) + ": " + text::Printable(error.path) +
             ": " + text::Printable(error.reason);
    });
    return error.code;
  } catch (const std::bad_alloc&) {
    // What was held is still held here; the text takes the short line or, when even that
    // fails, the caller of this function writes it once the run is gone.
    run.settingsAhead.Drop();
    terminal::FlushOutput(run.screen);
    AddLine(errors, [] { return std::string(platform::kOutOfMemoryLine); });
    return platform::kOutOfMemory;
  }
}

}  // namespace vexa::app
