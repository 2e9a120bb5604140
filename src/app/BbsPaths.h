// The full paths of the BBS's files, built from GTPATH and GT.CNF.
#pragma once

#include <string>

namespace vexa {
struct Run;
}

namespace vexa::app {

struct BbsPaths {
  std::string BbsDir;
  std::string GtNetLogPath;
  std::string UserFilePath;
  std::string SysopFilePath;
  std::string CallerFilePath;
  std::string NodelistPath;
  std::string AreaListPath;
  std::string SettingsPath;
  std::string CallLogPath;
  std::string SysopMessageDir;
  std::string ComPort;     // at most 6
  std::string ConfigPath;  // GT.CNF itself, used only at start-up
};

// Fills BbsPaths; true when GT.CNF exists and holds an "LO" line.
bool LocateBbsFiles(Run& run);

}  // namespace vexa::app
