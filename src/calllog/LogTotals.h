// The "logtots" table of the call log's totals.
#pragma once

namespace vexa::calllog {
struct CallLogRun;
}

namespace vexa::calllog {

void ShowLogTotals(CallLogRun& run);

}  // namespace vexa::calllog
