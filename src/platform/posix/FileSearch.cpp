// DOS file search on the host: the directory part of the pattern is mapped, its entries are
// matched against the name part as DOS matches 8.3 names, and shown upper case.
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/DosNames.h"
#include "platform/FileSearch.h"
#include "platform/PathHost.h"
#include "platform/Threads.h"
#include "platform/posix/HostFiles.h"

namespace vexa::platform {
namespace {

constexpr size_t kNamesPerBatch = 512;
constexpr size_t kMaxThreads = 16;

// Builds the entry from what the host says of a file; false for things DOS has no name for
// (sockets, devices).
bool DescribeInfo(const struct stat& info, std::string_view name, uint32_t packedTime,
                  FoundFile& found) {
  found.name = UpperText(name);
  found.packedTime = packedTime;
  if (S_ISDIR(info.st_mode)) {
    found.size = 0;
    found.attributes = kAttrDirectory;
  } else if (S_ISREG(info.st_mode)) {
    found.size = static_cast<int64_t>(info.st_size);
    found.attributes = kAttrArchive;
  } else {
    return false;
  }
  if ((info.st_mode & S_IWUSR) == 0) found.attributes |= kAttrReadOnly;
  return true;
}

bool Describe(const std::string& hostPath, std::string_view name, FoundFile& found) {
  struct stat info;
  return stat(hostPath.c_str(), &info) == 0 &&
         DescribeInfo(info, name, PackDosTime(static_cast<int64_t>(info.st_mtime)), found);
}

// A name packed into two words for sorting (a name is at most 12 characters), with its place.
struct NameKey {
  uint64_t high, low;
  uint32_t index;

  explicit NameKey(const std::string& name, uint32_t at) : index(at) {
    unsigned char bytes[16] = {};
    std::memcpy(bytes, name.data(), std::min<size_t>(name.size(), sizeof bytes));
    high = low = 0;
    for (int b = 0; b < 8; ++b) high = (high << 8) | bytes[b];
    for (int b = 8; b < 16; ++b) low = (low << 8) | bytes[b];
  }
  bool SameName(const NameKey& other) const { return high == other.high && low == other.low; }
  // By name; equal names by their places.
  bool operator<(const NameKey& other) const {
    if (high != other.high) return high < other.high;
    if (low != other.low) return low < other.low;
    return index < other.index;
  }
};

// Names read from a directory, described in a batch of their own.
struct NameBatch {
  std::vector<std::string> names;
  std::vector<FoundFile> found;  // the entries of the names that can be listed, in their order
  std::vector<NameKey> sorted;   // their names in order
};

// Describes batches of names on worker threads, started once a second batch comes, while the
// reader goes on; Finish describes what is left on the reader's thread too. The batches keep
// the order they came in.
class DescribeQueue {
 public:
  DescribeQueue(int directoryFd, uint8_t attributeMask) : fd_(directoryFd), mask_(attributeMask) {}
  DescribeQueue(const DescribeQueue&) = delete;
  DescribeQueue& operator=(const DescribeQueue&) = delete;
  ~DescribeQueue() { Finish(); }

  void Push(std::unique_ptr<NameBatch> batch) {
    size_t waiting = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      batches_.push_back(std::move(batch));
      waiting = batches_.size() - next_;
    }
    // One more worker for each batch left waiting, up to one a core.
    if (waiting > 1 && workers_.size() < maxWorkers_ && !noMoreThreads_) {
      try {
        workers_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        noMoreThreads_ = true;  // the others and Finish do the work
      }
    }
    ready_.notify_one();
  }

  void Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (finished_) return;
      finished_ = true;
    }
    ready_.notify_all();
    Work();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
  }

  // The entries in name order. The batches' sorted runs are merged, in ranges of names on
  // threads of their own, each range written to its place; should two names be the same, all
  // the entries are sorted together instead, with the same comparisons a sort of the entries by
  // name in directory order makes, so that equal names keep the same places.
  std::vector<FoundFile> TakeSorted() {
    size_t total = 0;
    for (const std::unique_ptr<NameBatch>& batch : batches_) total += batch->sorted.size();
    // Range bounds from names taken at even steps through the runs; a name equal to a bound
    // starts the range above it, so equal names never fall in two ranges.
    const size_t ranges = total < 4 * kNamesPerBatch ? 1 : maxWorkers_ + 1;
    std::vector<NameKey> bounds;
    if (ranges > 1) {
      std::vector<NameKey> samples;
      const size_t step = std::max<size_t>(total / (ranges * 16), 1);
      for (const std::unique_ptr<NameBatch>& batch : batches_) {
        for (size_t i = 0; i < batch->sorted.size(); i += step) samples.push_back(batch->sorted[i]);
      }
      std::sort(samples.begin(), samples.end());
      for (size_t r = 1; r < ranges; ++r) {
        NameKey bound = samples[samples.size() * r / ranges];
        bound.index = 0;
        bounds.push_back(bound);
      }
    }
    auto below = [](const NameKey& a, const NameKey& b) {
      return a.high != b.high ? a.high < b.high : a.low < b.low;
    };
    // Where each range starts in each run, and in the result.
    std::vector<std::vector<size_t>> starts(ranges + 1, std::vector<size_t>(batches_.size()));
    std::vector<size_t> offsets(ranges + 1, 0);
    for (size_t b = 0; b < batches_.size(); ++b) {
      const std::vector<NameKey>& keys = batches_[b]->sorted;
      starts[0][b] = 0;
      starts[ranges][b] = keys.size();
      for (size_t r = 1; r < ranges; ++r) {
        starts[r][b] = static_cast<size_t>(
            std::lower_bound(keys.begin(), keys.end(), bounds[r - 1], below) - keys.begin());
      }
    }
    for (size_t r = 0; r < ranges; ++r) {
      size_t size = 0;
      for (size_t b = 0; b < batches_.size(); ++b) size += starts[r + 1][b] - starts[r][b];
      offsets[r + 1] = offsets[r] + size;
    }
    std::vector<std::pair<uint32_t, uint32_t>> order(total);  // batch and place of each in turn
    std::atomic<bool> sameNames{false};
    auto merge = [&](size_t r) {
      struct Run {
        const NameKey* at;
        const NameKey* end;
        uint32_t batch;
      };
      // The heap's top is the run with the least name.
      auto later = [](const Run& x, const Run& y) {
        return y.at->high != x.at->high ? y.at->high < x.at->high : y.at->low < x.at->low;
      };
      std::vector<Run> runs;
      for (size_t b = 0; b < batches_.size(); ++b) {
        const NameKey* keys = batches_[b]->sorted.data();
        if (starts[r][b] < starts[r + 1][b]) {
          runs.push_back(Run{keys + starts[r][b], keys + starts[r + 1][b], uint32_t(b)});
        }
      }
      std::make_heap(runs.begin(), runs.end(), later);
      const NameKey* last = nullptr;
      size_t out = offsets[r];
      while (!runs.empty()) {
        std::pop_heap(runs.begin(), runs.end(), later);
        Run& run = runs.back();
        if (last != nullptr && last->SameName(*run.at)) {
          sameNames = true;
          return;
        }
        last = run.at;
        order[out++] = {run.batch, run.at->index};
        if (++run.at == run.end) {
          runs.pop_back();
        } else {
          std::push_heap(runs.begin(), runs.end(), later);
        }
      }
    };
    InRanges(ranges, merge);
    if (sameNames) return SortAll(total);
    std::vector<FoundFile> sorted(total);
    InRanges(ranges, [&](size_t r) {
      for (size_t i = offsets[r]; i < offsets[r + 1]; ++i) {
        sorted[i] = std::move(batches_[order[i].first]->found[order[i].second]);
      }
    });
    return sorted;
  }

 private:
  // Runs work(r) for every range r, one thread each.
  template <typename Work>
  static void InRanges(size_t ranges, const Work& work) {
    OnThreadsOrHere(ranges, work);
  }

  std::vector<FoundFile> SortAll(size_t total) {
    std::vector<FoundFile> found;
    found.reserve(total);
    for (std::unique_ptr<NameBatch>& batch : batches_) {
      for (FoundFile& file : batch->found) found.push_back(std::move(file));
    }
    std::vector<NameKey> keys;
    keys.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i) {
      keys.emplace_back(found[i].name, static_cast<uint32_t>(i));
    }
    std::sort(keys.begin(), keys.end(), [](const NameKey& a, const NameKey& b) {
      return a.high != b.high ? a.high < b.high : a.low < b.low;
    });
    std::vector<FoundFile> sorted;
    sorted.reserve(found.size());
    for (const NameKey& key : keys) sorted.push_back(std::move(found[key.index]));
    return sorted;
  }

  // Takes batches in turn until none is left and the reading has finished.
  void Work() {
    uint32_t cachedTime = 0;
    int64_t cachedSeconds = 0;
    bool cached = false;
    for (;;) {
      NameBatch* batch = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return next_ < batches_.size() || finished_; });
        if (next_ == batches_.size()) return;
        batch = batches_[next_++].get();
      }
      for (const std::string& name : batch->names) {
        struct stat info;
        if (fstatat(fd_, name.c_str(), &info, 0) != 0) continue;
        // Files made together share their second: its DOS time is worked out once.
        const int64_t seconds = static_cast<int64_t>(info.st_mtime);
        if (!cached || seconds != cachedSeconds) {
          cachedTime = PackDosTime(seconds);
          cachedSeconds = seconds;
          cached = true;
        }
        FoundFile found;
        if (!DescribeInfo(info, name, cachedTime, found)) continue;
        if (AttributesAllowed(found.attributes, mask_)) batch->found.push_back(std::move(found));
      }
      batch->sorted.reserve(batch->found.size());
      for (size_t i = 0; i < batch->found.size(); ++i) {
        batch->sorted.emplace_back(batch->found[i].name, static_cast<uint32_t>(i));
      }
      std::sort(batch->sorted.begin(), batch->sorted.end());
    }
  }

  const int fd_;
  const uint8_t mask_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::unique_ptr<NameBatch>> batches_;
  size_t next_ = 0;
  bool finished_ = false;
  bool noMoreThreads_ = false;
  const size_t maxWorkers_ =
      std::clamp<size_t>(std::thread::hardware_concurrency(), 2, kMaxThreads) - 1;
  std::vector<std::thread> workers_;
};

}  // namespace

uint32_t PackDosTime(int64_t unixSeconds) {
  const time_t seconds = static_cast<time_t>(unixSeconds);
  struct tm local {};
  if (localtime_r(&seconds, &local) == nullptr) return PackDosFields(1980, 1, 1, 0, 0, 0);
  return PackDosFields(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min, local.tm_sec);
}

bool FileSearch::First(const PathMap& paths, std::string_view pattern, uint8_t attributeMask) {
  found_.clear();
  index_ = 0;
  failure_ = {};
  const size_t cut = pattern.find_last_of("\\/:");
  const std::string_view directory =
      cut == pattern.npos ? std::string_view() : pattern.substr(0, cut + 1);
  const std::string_view name = cut == pattern.npos ? pattern : pattern.substr(cut + 1);
  if (name.empty()) return false;

  if (!HasWildcards(name)) {
    // One named entry: the host is asked for it directly.
    FoundFile found;
    if (Describe(paths.Resolve(pattern), name, found) &&
        AttributesAllowed(found.attributes, attributeMask)) {
      found_.push_back(found);
    }
    return !found_.empty();
  }

  std::string hostDirectory = directory.empty() ? std::string(".") : paths.Resolve(directory);
  if (hostDirectory.empty()) hostDirectory.push_back('.');
  if (hostDirectory.back() != '/') hostDirectory += '/';
  DIR* dir = opendir(hostDirectory.c_str());
  if (dir == nullptr) {
    // A directory that is not there holds nothing; one that is there but cannot be listed (no
    // permission, or a file or fifo in its place) is a failure the caller reports.
    const int reason = errno;
    struct stat info;
    const std::string bare = hostDirectory.size() > 1
                                 ? hostDirectory.substr(0, hostDirectory.size() - 1)
                                 : hostDirectory;
    if (stat(bare.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
      failure_ = IoError{kAccessDenied, std::string(directory), "not a directory"};
    } else if (reason != ENOENT && reason != ENOTDIR) {
      failure_ = ErrorFromErrno(reason, directory, false);
    }
    return false;
  }
  const std::string pattern11 = ExpandEightThree(name, true);
  const bool everyName = pattern11 == std::string(11, '?');
  // Each name is asked of the host relative to the open directory, so the host does not walk
  // the whole path again. Names are gathered in batches; once a large directory has filled one,
  // worker threads describe the batches while the directory is still being read.
  DescribeQueue queue(dirfd(dir), attributeMask);
  std::unique_ptr<NameBatch> batch = std::make_unique<NameBatch>();
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) failure_ = ErrorFromErrno(errno, directory, false);
      break;
    }
    const std::string_view entryName = entry->d_name;
    if (!FitsEightThree(entryName)) continue;
    if (!everyName && !MatchesEightThree(pattern11, ExpandEightThree(entryName, false))) continue;
    batch->names.emplace_back(entryName);
    if (batch->names.size() == kNamesPerBatch) {
      queue.Push(std::move(batch));
      batch = std::make_unique<NameBatch>();
    }
  }
  queue.Push(std::move(batch));
  queue.Finish();
  closedir(dir);
  // Host directories have no stable order; names in order give the same listing every run.
  found_ = queue.TakeSorted();
  if (failure_) found_.clear();  // a listing cut short is no listing
  return !found_.empty();
}

bool HostPathExists(const std::string& hostPath) {
  struct stat info;
  return stat(hostPath.c_str(), &info) == 0;
}

}  // namespace vexa::platform
