// The current caller, read from the first line of GTUSER.BBS at most once per run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dates/Today.h"

namespace vexa::bbsdata {
struct BbsRun;
}

namespace vexa::bbsdata {

struct CallerSession {
  std::string CallerName = "Fred Bloggs";  // at most 30
  char CallerLevel = 0;
  std::string SpeedWord;  // at most 6
  int16_t TimeLeft = 0;
  dates::MinuteStamp LogonStamp = 0;
  dates::MinuteStamp CallerFileStamp = 0;
  bool SessionRead = false;
};

void ReadCallerSession(BbsRun& run);
// The first line of a text file; empty (after a message) when the file does not exist.
std::string ReadFirstLine(BbsRun& run, std::string_view path);

}  // namespace vexa::bbsdata
