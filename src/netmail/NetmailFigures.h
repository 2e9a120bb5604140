// The figures alone ("nodetail"): GTNET.LOG read in pieces on a pool of threads, each piece's
// sessions gathered on their own, and put into the nodelist entries' statistics as one pass from
// start to end would have left them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "netmail/AddressIndex.h"
#include "netmail/LogEvent.h"
#include "platform/FileReaders.h"

namespace vexa::netmail {
struct NetmailRun;
}

namespace vexa::netmail::detail {

// The indicator's turn for lines read, as they are settled.
using LinesRead = std::function<void(int64_t lines)>;
// Loads the nodelist (LoadNodelist). Called once, on the calling thread, while the log's first
// pieces are read; the figures then make its statistics ready and index its addresses.
using NodelistLoad = std::function<void()>;

// With "nodetail" only the figures are wanted. The log is read in windows of pieces, each piece
// read and parsed on a pool of threads into the sessions it holds, which need no nodelist; once
// the pieces before it are known to hold no Ctrl-Z and no failure, what each piece leaves to the
// lines before it is settled in the order of the pieces, as one pass would, and the sessions go
// into the statistics, every system's on one thread in the order of the log.
void ReadFigures(NetmailRun& run, platform::SharedFile& file, int64_t sizeAtOpen, size_t pieceBytes,
                 const LineSelection& selection, const NodelistLoad& loadNodelist,
                 const LinesRead& turnIndicator, size_t threadCount);

}  // namespace vexa::netmail::detail
