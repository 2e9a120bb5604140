// Everything one run of the program knows, grouped by subsystem. There is no other mutable
// state: a test builds a fresh Run for every case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/BbsPaths.h"
#include "app/RunOptions.h"
#include "bbsdata/CallerSession.h"
#include "bbsdata/MessageWriter.h"
#include "bbsdata/UserFile.h"
#include "calllog/CallLog.h"
#include "config/Settings.h"
#include "dates/Today.h"
#include "netmail/Nodelist.h"
#include "platform/IoError.h"
#include "platform/PathMap.h"
#include "platform/Platform.h"
#include "terminal/Screen.h"

namespace vexa {

// Conditions found by the commands and read once when the exit level is computed.
struct ExitFlags {
  bool PasswordLineSeen = false;
  bool UnreadMailFound = false;
  bool NewMessagesFound = false;
};

struct Run {
  Run(platform::Platform& host, std::vector<std::string> arguments)
      : paths(host.EnvironmentBlock()),
        args(std::move(arguments)),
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
               {}} {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  platform::PathMap paths;        // BBS paths to host paths
  std::vector<std::string> args;  // the command line, without the program name

  app::BbsPaths bbs;
  config::Settings settings;
  config::Settings settingsRead;  // the single values VEXA.CNF gave at start (no lists)
  app::RunOptions options;
  bbsdata::CallerSession caller;
  terminal::Screen screen;  // the platform, output and input
  dates::TodayInfo today;
  bbsdata::UserData users;
  netmail::NodelistData nodelist;
  calllog::CallLogData calllog;
  ExitFlags exitFlags;
  int16_t ExitLevel = 0;
};

}  // namespace vexa
