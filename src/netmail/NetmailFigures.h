// The figures alone ("nodetail"): GTNET.LOG read in pieces on a pool of threads, and the pieces'
// tallies put together into the nodelist entries' statistics as one pass from start to end
// would have left them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "netmail/AddressIndex.h"
#include "netmail/LogEvent.h"
#include "platform/FileReaders.h"

namespace vexa::netmail {
struct NetmailRun;
}

namespace vexa::netmail::detail {

// The indicator's turn for lines read, as they are settled.
using LinesRead = std::function<void(int64_t lines)>;

// With "nodetail" only the figures are wanted. The log is read in rounds of pieces, each read
// on a pool of threads into buffers of its own and then, once the pieces before it are known to
// hold no Ctrl-Z and no failure, folded into per-thread tallies; what each piece leaves to the
// lines before it is settled in the order of the pieces, as one pass would, and the tallies are
// put together at the end.
void ReadFigures(NetmailRun& run, platform::SharedFile& file, int64_t sizeAtOpen, size_t pieceBytes,
                 const LineSelection& selection, const AddressIndex* addresses, size_t systems,
                 const LinesRead& turnIndicator, size_t threadCount);

}  // namespace vexa::netmail::detail
