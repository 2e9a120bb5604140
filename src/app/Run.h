// Everything one run of the program knows, grouped by subsystem. There is no other mutable
// state: a test builds a fresh Run for every case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calllog/CallLogRun.h"
#include "config/Settings.h"
#include "platform/FileWrites.h"

namespace vexa {

// The state of one run: that of every subsystem (calllog::CallLogRun holds those under it), the
// command line, and what only the program's flow uses.
struct Run : calllog::CallLogRun {
  Run(platform::Platform& host, std::vector<std::string> arguments)
      : CallLogRun(host), args(std::move(arguments)) {}

  std::vector<std::string> args;       // the command line, without the program name
  config::SettingsRead settingsRead;   // VEXA.CNF as it was read at start
  platform::WriteAhead settingsAhead;  // its write-back, begun while the run goes on
  int16_t ExitLevel = 0;
};

}  // namespace vexa

namespace vexa::app {
using session::BbsPaths;
using session::RunOptions;
}  // namespace vexa::app
