/*
 * Derives the paths a run works with. The GTPATH directory gives the files with fixed names,
 * GT.CNF among them; that file is then read for the lines that place the call log and the sysop's
 * message directory and name the port. So the directory must be settled before GT.CNF can be
 * looked for.
 */
#include "app/BbsPaths.h"

#include "app/Run.h"
#include "platform/FileReaders.h"
#include "terminal/Output.h"
#include "text/PathText.h"
#include "text/Text.h"

namespace vexa::app {

namespace {

constexpr int kComPortMax = 6;

void BuildFromBbsDir(BbsPaths& bbs) {
  const std::string& dir = bbs.BbsDir;
  bbs.GtNetLogPath = dir + "GTNET.LOG";
  bbs.UserFilePath = dir + "USER.CTL";
  bbs.SysopFilePath = dir + "SYSOP.BBS";
  bbs.CallerFilePath = dir + "GTUSER.BBS";
  bbs.NodelistPath = dir + "NODELIST.BBS";
  bbs.AreaListPath = dir + "GTMDIR.BBS";
  bbs.SettingsPath = dir + "VEXA.CNF";
  bbs.ConfigPath = dir + "GT.CNF";
}

}  // namespace

bool LocateBbsFiles(Run& run) {
  BbsPaths& bbs = run.bbs;
  // Paths keep their full length here: a path cut at DOS's 64 characters would name another file.
  bbs.BbsDir = text::GetEnvValue(run.screen.platform.EnvironmentBlock(), "GTPATH");
  // An empty directory gets no separator, so the names built from it stay relative to the current
  // directory.
  if (!bbs.BbsDir.empty()) bbs.BbsDir = text::WithSeparator(bbs.BbsDir);
  BuildFromBbsDir(bbs);

  if (!text::FileExists(run.paths, bbs.ConfigPath)) {
    terminal::SayMissing(run.screen, run.paths, bbs.ConfigPath);
    // Most likely a first run outside the BBS: where to look next.
    terminal::TellSysop(run.screen,
                        bbs.BbsDir.empty()
                            ? "GTPATH names the BBS directory; it is not set, so the current "
                              "directory was looked in"
                            : "GTPATH names the BBS directory; it is " + bbs.BbsDir);
    terminal::TellSysop(run.screen, "vexa --help and man vexa explain the rest");
    return false;
  }
  platform::TextReader reader;
  platform::CheckIo(reader.Open(run.paths, bbs.ConfigPath));
  // Reading stops as soon as all three keys have been seen; until then a repeated key overwrites
  // the earlier value.
  bool logSeen = false;
  bool messageDirSeen = false;
  bool comPortSeen = false;
  std::string line;
  do {
    platform::CheckIo(reader.ReadLine(line));
    const std::string key = text::Copy(line, 1, 2);
    const std::string value = text::Copy(line, 4, text::kMaxText);
    if (key == "LO") {
      logSeen = true;
      // An empty LO value leaves the bare name GT.LOG.
      bbs.CallLogPath = (value.empty() ? value : text::WithSeparator(value)) + "GT.LOG";
    } else if (key == "SM") {
      messageDirSeen = true;
      bbs.SysopMessageDir = value.empty() ? "\\" : text::WithSeparator(value);
    } else if (key == "CM") {
      comPortSeen = true;
      bbs.ComPort = text::Cut(value, kComPortMax);
    }
  } while (!reader.AtEnd() && !(logSeen && messageDirSeen && comPortSeen));
  reader.Close();
  // SM and CM lines may be missing; only LO decides the result.
  return logSeen;
}

}  // namespace vexa::app
