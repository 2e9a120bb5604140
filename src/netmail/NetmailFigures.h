// The figures alone ("nodetail"): GTNET.LOG read in pieces on a pool of threads while, when it
// can be, the nodelist loads on another, and the pieces' tallies put together into the nodelist
// entries' statistics as one pass from start to end would have left them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "netmail/AddressIndex.h"
#include "netmail/LogEvent.h"
#include "platform/FileReaders.h"

namespace vexa {
struct Run;
}

namespace vexa::netmail::detail {

// Between the thread that loads the nodelist and the one that reads the log meanwhile with an
// index of the addresses it read for itself: once loaded, the nodelist is compared with them;
// should it differ, the log is read again with the nodelist's own index.
class NodelistHandoff {
 public:
  // The reader's own addresses (null when it found no nodelist); they stay until Await returns.
  void PublishEarly(const std::vector<std::string>* addresses) {
    std::lock_guard<std::mutex> lock(mutex_);
    early_ = addresses;
    earlyReady_ = true;
    changed_.notify_all();
  }
  const std::vector<std::string>* WaitEarly() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return earlyReady_; });
    return early_;
  }
  // same: the loaded nodelist has the reader's addresses; otherwise index is its own (null
  // without a nodelist). failed: the run ends, the figures are not wanted.
  void Publish(bool same, const AddressIndex* index, bool failed) {
    std::lock_guard<std::mutex> lock(mutex_);
    same_ = same;
    index_ = index;
    failed_ = failed;
    ready_ = true;
    changed_.notify_all();
  }
  // False when the run has failed.
  bool Await(bool& same, const AddressIndex*& index) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return ready_; });
    same = same_;
    index = index_;
    return !failed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool earlyReady_ = false;
  const std::vector<std::string>* early_ = nullptr;
  bool ready_ = false, same_ = false, failed_ = false;
  const AddressIndex* index_ = nullptr;
};

// The indicator's turn for lines read, as they are settled.
using LinesRead = std::function<void(int64_t lines)>;

// With "nodetail" only the figures are wanted. The log is read in rounds of pieces, each read
// on a pool of threads into buffers of its own and then, once the pieces before it are known to
// hold no Ctrl-Z and no failure, folded into per-thread tallies; what each piece leaves to the
// lines before it is settled in the order of the pieces, as one pass would, and the tallies are
// put together at the end.
void ReadFigures(Run& run, platform::SharedFile& file, int64_t sizeAtOpen, size_t pieceBytes,
                 const LineSelection& selection, const AddressIndex* addresses, size_t systems,
                 const LinesRead& turnIndicator, NodelistHandoff* handoff, size_t threadCount);

}  // namespace vexa::netmail::detail
