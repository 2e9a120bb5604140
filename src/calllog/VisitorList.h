// The "gtlog" command's visitor list: which calls are listed, and how each is shown.
#pragma once

#include <string>
#include <string_view>

#include "calllog/AssembleCalls.h"
#include "calllog/CallLog.h"

namespace vexa::calllog {
struct CallLogRun;
}

namespace vexa::calllog {

// The "gtlog" command: heading, one pass over GT.LOG (first time in the run only), the visitor
// list, and with "logtots" the totals.
void CallLogReport(CallLogRun& run);
// The same with the pass split as given.
void CallLogReport(CallLogRun& run, const PassSplit& split);
// Ends the pending call of a pass: counts it, and lists it when it is wanted.
void RecordCall(const CallLogRun& run, PassState& pass, bool netmail, bool sinceMarker);

// The form of a nodelist telephone number shown with "sysopnum": numbers of country 44 become
// national numbers grouped by the length of their area code; others stay as they are.
std::string NationalNumber(std::string_view phone);

}  // namespace vexa::calllog
