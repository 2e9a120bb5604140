// One pass over GT.LOG that puts its lines together into calls.
#pragma once

#include <cstdint>
#include <functional>

namespace vexa::calllog {
struct CallLogRun;
}

namespace vexa::calllog {

// How a pass reads a large log: threads (0: as many as the host has, up to a limit) and the
// smallest range one thread takes (0: the default).
struct PassSplit {
  int threads = 0;
  int64_t smallestRange = 0;
};

// One pass over GT.LOG: finished calls go to RecordCall, the totals are counted on the way.
// A large log is read in ranges by several threads; the result is that of one plain pass.
// first, when given, reads what the calls are put together with (the user list and the like):
// it is done on this thread before the first call is looked at, while the threads find where
// their ranges' calls begin, and a failure of it comes before any failure of the pass.
void AssembleCalls(CallLogRun& run, const PassSplit& split = {},
                   const std::function<void()>& first = {});

}  // namespace vexa::calllog
