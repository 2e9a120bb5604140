// The "logtots" table: the counts gathered while GT.LOG was read, in two columns.
#include <string>

#include "calllog/CallLog.h"
#include "calllog/CallLogRun.h"
#include "calllog/LogTotals.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::calllog {

namespace {

// A left count past 99999 takes more than this width and pushes the right half of its row out of
// line.
constexpr size_t kCountWidth = 5;

// A count right-aligned in 5 characters; a wider number is written in full.
std::string CountText(int64_t count) {
  return text::RightAligned(count, kCountWidth);
}

struct Half {
  // Padded by hand, since Row adds no spacing: 30 characters on the left, 35 on the right, where
  // five leading spaces part the columns.
  const char* label;
  terminal::ColourCode labelColour;
  int64_t count;
  terminal::ColourCode countColour;
};

void Row(CallLogRun& run, const Half& left, const Half& right) {
  for (const Half& half : {left, right}) {
    terminal::Say(run.screen, half.labelColour, half.label);
    terminal::Say(run.screen, half.countColour, CountText(half.count));
  }
  terminal::NewLine(run.screen);
}

}  // namespace

// RecordCall counts a call before it tests the list options, so these totals can exceed the lines
// listed: with "nolocal", a known caller's local call is not shown but still adds one to bbsCalls
// and localCalls.
void ShowLogTotals(CallLogRun& run) {
  const LogTotals& t = run.calllog.pass.totals;
  terminal::Heading(run.screen, run.settings.LogTotalsTitle, true);
  Row(run, {"Number of days in log:        ", 10, t.days, 11},
      {"     Total 300 baud calls:         ", 5, t.baud300, 1});
  Row(run, {"Total BBS calls:              ", 14, t.bbsCalls, 2},
      {"     Total 1200 baud calls:        ", 6, t.baud1200, 10});
  // Sysop and local calls are subsets of the BBS calls, counted only when the caller was found; a
  // local sysop call is in both.
  Row(run, {"Total calls by sysop:         ", 3, t.sysopCalls, 5},
      {"     Total 2400 baud calls:        ", 11, t.baud2400, 12});
  Row(run, {"Total local calls:            ", 9, t.localCalls, 6},
      {"     Total 9600 baud calls:        ", 3, t.baud9600, 14});
  // Netmail calls are not part of the BBS calls above.
  Row(run, {"Total inbound netmail calls:  ", 12, t.netmailCalls, 13},
      {"     Total 19200 baud calls:       ", 2, t.baud19200, 13});
  Row(run, {"Total messages entered:       ", 5, t.messages, 4},
      {"     Total files uploaded:         ", 14, t.uploads, 11});
  Row(run, {"Total doors opened:           ", 11, t.doors, 10},
      {"     Total files downloaded:       ", 4, t.downloads, 6});
  terminal::NewLine(run.screen);
}

}  // namespace vexa::calllog
