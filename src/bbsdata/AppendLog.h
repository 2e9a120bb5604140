// Appending one line to the BBS's call log, GT.LOG.
#pragma once

#include <string_view>

namespace vexa::bbsdata {
struct BbsRun;
}

namespace vexa::bbsdata {

// Appends text (its control characters as "?") and CR LF to GT.LOG (CallLogPath) with one write,
// creating the file when it is missing, so the line is on disk as soon as the call returns. A log
// whose last line has no line end gets one first, in the same write, so the two lines stay apart. A
// failure ends the run.
void AppendLogLine(BbsRun& run, std::string_view text);

}  // namespace vexa::bbsdata
