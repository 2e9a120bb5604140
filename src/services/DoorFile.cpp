// DOOR.SYS: six lines describing the caller on line, for the door program the BBS starts next.
#include <string>

#include "bbsdata/BbsRun.h"
#include "bbsdata/CallerSession.h"
#include "platform/FileWrites.h"
#include "services/DoorFile.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::services {

namespace {

constexpr std::string_view kDoorFileName = "DOOR.SYS";

// A field's control characters (an escape, a line end, a NUL) would break the file's lines or
// reach the door's screen: they are written as "?".
void AddLine(std::string& file, std::string_view line) {
  file += text::Printable(line);
  file += "\r\n";
}

}  // namespace

void WriteDoorFile(bbsdata::BbsRun& run) {
  terminal::Heading(run.screen, "Preparing for door", true);
  bbsdata::ReadCallerSession(run);
  const bbsdata::CallerSession& caller = run.caller;

  // Line by line: the caller's name; the COM port, 0 for a local caller; the connection speed
  // or LOCAL; the minutes left in the call; G for ANSI colour, M for mono; A.
  std::string file;
  AddLine(file, caller.CallerName);
  AddLine(file, run.screen.output.LocalCall ? std::string("0") : run.bbs.ComPort);
  AddLine(file, caller.SpeedWord);
  AddLine(file, std::to_string(caller.TimeLeft));
  AddLine(file, run.screen.output.AnsiOn ? "G" : "M");
  AddLine(file, "A");
  // Written beside the old file and renamed over it, so a failure leaves the old one whole.
  platform::CheckIo(platform::WriteWholeFile(run.paths, kDoorFileName, file));
  terminal::NewLine(run.screen);
}

}  // namespace vexa::services
