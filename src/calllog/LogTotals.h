// The "logtots" table of the call log's totals.
#pragma once

namespace vexa {
struct Run;
}

namespace vexa::calllog {

void ShowLogTotals(Run& run);

}  // namespace vexa::calllog
