// What a run holds that every report reads: the screen, the BBS's paths and files, the settings,
// the option words and today's date, and the conditions that set the exit level. Each subsystem
// above adds its own state to it (netmail::NetmailRun, bbsdata::BbsRun, calllog::CallLogRun), and
// the program's Run is the last of them, so a subsystem sees only the state of itself and of the
// layers under it.
#pragma once

#include <cstdint>

#include "config/Settings.h"
#include "dates/Today.h"
#include "platform/PathMap.h"
#include "platform/Platform.h"
#include "session/BbsPaths.h"
#include "session/RunOptions.h"
#include "terminal/Screen.h"

namespace vexa::session {

// Conditions found by the commands and read once when the exit level is computed.
struct ExitFlags {
  bool PasswordLineSeen = false;
  bool UnreadMailFound = false;
  bool NewMessagesFound = false;
};

struct Session {
  explicit Session(platform::Platform& host)
      : paths(host.EnvironmentBlock()),
        screen{host,
               options.door,
               options.more,
               options.nowork,
               options.whyQuery,
               options.nopause,
               settings.Pause,
               settings.PauseWait,
               settings.PauseTimer,
               settings.WorkingStates,
               settings.WorkingColour,
               {},
               {},
               {},
               {}} {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  platform::PathMap paths;  // BBS paths to host paths
  BbsPaths bbs;
  config::Settings settings;
  RunOptions options;
  terminal::Screen screen;  // the platform, output and input
  dates::TodayInfo today;
  ExitFlags exitFlags;
};

}  // namespace vexa::session
