// SYSOP.BBS: the third line names the sysop. Loaded once; a missing file is reported and tried
// again at the next request.
#include "bbsdata/SysopFile.h"

#include <string>

#include "bbsdata/BbsRun.h"
#include "bbsdata/UserFile.h"
#include "platform/FileReaders.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::bbsdata {

namespace {

constexpr int kSysopNameMax = 30;
constexpr int kNameLine = 3;

}  // namespace

void ReadSysopName(BbsRun& run) {
  UserData& users = run.users;
  if (users.SysopNameLoaded) return;
  const std::string& path = run.bbs.SysopFilePath;
  if (!text::FileExists(run.paths, path)) {
    terminal::SayMissing(run.screen, run.paths, path);
    return;
  }
  platform::TextReader reader;
  platform::CheckIo(reader.Open(run.paths, path));
  std::string line;
  int linesRead = 0;
  while (linesRead < kNameLine && !reader.AtEnd()) {
    platform::CheckIo(reader.ReadLine(line));
    ++linesRead;
  }
  users.SysopName = linesRead == kNameLine ? text::Cut(line, kSysopNameMax) : "Not in SYSOP.BBS";
  reader.Close();
  users.SysopNameLoaded = true;
}

}  // namespace vexa::bbsdata
