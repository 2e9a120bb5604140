// Appending one line to GT.LOG.
#include "bbsdata/AppendLog.h"

#include <string>

#include "bbsdata/BbsRun.h"
#include "platform/FileReaders.h"
#include "platform/FileWrites.h"
#include "text/Text.h"

namespace vexa::bbsdata {

namespace {

// True when the log holds bytes and its last line has no line end yet (the BBS or an editor
// left it so): a line appended there would run on into it.
bool LastLineOpen(BbsRun& run) {
  const std::string& path = run.bbs.CallLogPath;
  platform::SharedFile file;
  if (file.Open(run.paths, path)) return false;  // missing: made new; else the append reports it
  int64_t size = 0;
  char last = '\n';
  size_t got = 0;
  if (!file.Size(size) && size > 0 && !file.ReadAt(size - 1, &last, 1, got) && got == 1) {
    return last != '\n' && last != '\r';
  }
  return false;
}

}  // namespace

void AppendLogLine(BbsRun& run, std::string_view text) {
  std::string line = LastLineOpen(run) ? "\r\n" : "";
  // The names and paths in the line come from the BBS's files: a control character of theirs
  // (a line end, an escape) is written as "?", so it neither splits the line nor reaches the
  // terminal of whoever reads the log.
  line += text::Printable(text);
  line += "\r\n";
  platform::CheckIo(platform::AppendToFile(run.paths, run.bbs.CallLogPath, line));
}

}  // namespace vexa::bbsdata
