// One pass over GT.LOG that puts its lines together into calls.
#pragma once

#include <cstdint>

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
void AssembleCalls(CallLogRun& run, const PassSplit& split = {});

}  // namespace vexa::calllog
