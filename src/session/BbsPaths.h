// The full paths of the BBS's files, as GTPATH and GT.CNF give them.
#pragma once

#include <string>

namespace vexa::session {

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

}  // namespace vexa::session
