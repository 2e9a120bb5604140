// Appending one line to GT.LOG.
#include "calllog/AppendLog.h"

#include <string>

#include "app/Run.h"
#include "platform/Files.h"

namespace vexa::calllog {

void AppendLogLine(Run& run, std::string_view text) {
  std::string line(text);
  line += "\r\n";
  CheckIo(platform::AppendToFile(run.paths, run.bbs.CallLogPath, line));
}

}  // namespace vexa::calllog
