// The one pass over GT.LOG: each line read, the call in progress built up, finished calls
// handed to RecordCall, the log totals counted on the way.
//
// A large log is read by several threads, each taking a range of whole lines. A range is read
// from its first "ANSWER" or "CRASH" line on, where the call in progress depends on that line
// alone; the lines before it, and the joins, are read in order by the calling thread, which adds
// the ranges' calls and counts to its own. Where a "FILES" group runs over that first call line,
// the range is read again in order. So the result is that of one plain pass.
#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "bbsdata/UserFile.h"
#include "calllog/AssembleCalls.h"
#include "calllog/CallLog.h"
#include "calllog/CallLogReader.h"
#include "calllog/CallLogRun.h"
#include "calllog/VisitorList.h"
#include "platform/HostThread.h"
#include "text/ByteBits.h"
#include "text/Text.h"

namespace vexa::calllog {

namespace {

constexpr int kNamesMax = 80;
constexpr int kSpeedWidth = 5;
constexpr int kLastNameWord = 99;
constexpr size_t kCallerNameMax = 30;
constexpr int kNoDay = INT_MIN;
constexpr int kMostThreads = 14;
constexpr int64_t kSmallestRange = int64_t{256} << 10;
constexpr int64_t kRangesPerThread = 3;
constexpr size_t kBoundBlock = 4096;
constexpr size_t kFirstCallBlock = 16384;
constexpr size_t kRangeThreadStack = size_t{256} << 10;

// Adds a file name to a name list (at most 80 characters; growing stops once past 50, with " +").
void AddFileName(std::string& list, std::string_view fileName) {
  if (list.empty()) {
    list = text::Cut(fileName, kNamesMax);
  } else if (list.size() < 50) {
    list = text::Cut(list + " " + std::string(fileName), kNamesMax);
  } else if (list.back() != '+') {
    list = text::Cut(list + " +", kNamesMax);
  }
}

// One bit a byte of the first 64 of a line: set for a space, and for every place past the end.
// Eight bytes are looked at together, so finding a line's first words costs no branch a byte.
uint64_t SpaceBits(std::string_view line) {
  const auto spaces = [](const char* bytes) { return uint64_t{text::BitsOf8(bytes, ' ')}; };
  const char* const data = line.data();
  const size_t size = std::min<size_t>(line.size(), 64);
  uint64_t bits = size < 64 ? ~uint64_t{0} << size : 0;
  size_t at = 0;
  for (; at + 8 <= size; at += 8) bits |= spaces(data + at) << at;
  if (at < size) {
    if (size >= 8) {
      // The last eight bytes of the line: their top ones are those not looked at yet.
      bits |= (spaces(data + size - 8) >> (8 - (size - at))) << at;
    } else {
      for (; at < size; ++at) bits |= static_cast<uint64_t>(data[at] == ' ') << at;
    }
  }
  return bits;
}

// The words of one line, found as they are asked for (most lines are settled by their third):
// where each of the first few begins and ends, so spans of words keep the line's own spacing.
class LineWords {
 public:
  static constexpr int kHeld = 6;

  explicit LineWords(std::string_view line) : line_(line), spaces_(SpaceBits(line)) {}
  // With the line's space bits found already (as SpaceBits gives them).
  LineWords(std::string_view line, uint64_t spaces) : line_(line), spaces_(spaces) {}
  // Word n counting from 1, empty when the line has fewer.
  std::string_view Word(int n) const {
    if (n < 1 || n > kHeld) return {};
    Find(n);
    return n <= count_ ? line_.substr(starts_[n - 1], ends_[n - 1] - starts_[n - 1])
                       : std::string_view();
  }
  // Words first to last (first at most kHeld), from the start of the first to the end of the
  // last one there is; empty when there is no word first.
  std::string_view Span(int first, int last) const {
    if (first < 1 || first > kHeld) return {};
    Find(std::min(last, kHeld));
    if (first > count_) return {};
    const size_t start = starts_[first - 1];
    if (last <= count_) {
      const size_t held = static_cast<size_t>(std::min(last, kHeld)) - 1;
      return line_.substr(start, ends_[held] - start);
    }
    size_t end = ends_[count_ - 1];
    size_t at = next_;
    for (int n = count_ + 1; n <= last; ++n) {
      while (at < line_.size() && line_[at] == ' ') ++at;
      if (at >= line_.size()) break;
      while (at < line_.size() && line_[at] != ' ') ++at;
      end = at;
    }
    return line_.substr(start, end - start);
  }

 private:
  // Splits the line on until it holds `wanted` words or has none left: within the first 64
  // bytes by their space bits, past them a byte at a time.
  void Find(int wanted) const {
    const char* const data = line_.data();
    const size_t size = line_.size();
    size_t at = next_;
    while (count_ < wanted) {
      size_t start = 0;
      if (at < 64) {
        const uint64_t words = ~spaces_ & (~uint64_t{0} << at);
        if (words == 0) {
          at = std::min<size_t>(size, 64);
          if (at == size) break;
          continue;
        }
        start = static_cast<size_t>(std::countr_zero(words));
        const uint64_t after = spaces_ & (~uint64_t{0} << start);
        at = after != 0 ? static_cast<size_t>(std::countr_zero(after)) : 64;
        if (after == 0) {
          while (at < size && data[at] != ' ') ++at;
        }
      } else {
        while (at < size && data[at] == ' ') ++at;
        if (at >= size) break;
        start = at;
        while (at < size && data[at] != ' ') ++at;
      }
      starts_[count_] = start;
      ends_[count_++] = at;
    }
    next_ = at;
  }

  std::string_view line_;
  uint64_t spaces_;
  // Where each word found so far begins and ends; only the first count_ are set, so nothing is
  // cleared for a line that is settled by its first words.
  mutable size_t starts_[kHeld];
  mutable size_t ends_[kHeld];
  mutable int count_ = 0;
  mutable size_t next_ = 0;
};

// A number as the log writes it: leading spaces allowed, anything else not a number. The one or
// two digits of a date column are read at once, here, where every line's two columns are read.
inline bool ReadNumber(std::string_view text, int32_t& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (text.size() == 1 && digit(text[0])) {
    value = text[0] - '0';
    return true;
  }
  if (text.size() == 2 && digit(text[0]) && digit(text[1])) {
    value = (text[0] - '0') * 10 + (text[1] - '0');
    return true;
  }
  return text::ParseWholeNumber(text, value);
}

std::string_view Columns(std::string_view line, size_t first, size_t count) {
  if (line.size() < first) return {};
  return line.substr(first - 1, count);
}

void CountSpeed(LogTotals& totals, std::string_view speed) {
  if (speed == "300") {
    ++totals.baud300;
  } else if (speed == "1200") {
    ++totals.baud1200;
  } else if (speed == "2400") {
    ++totals.baud2400;
  } else if (speed == "9600") {
    ++totals.baud9600;
  } else if (speed == "19200") {
    ++totals.baud19200;
  }
}

void SetSpeed(ShortText<14>& speed, std::string_view word) {
  if (word == "Local") {
    speed.Set("local");
    return;
  }
  // Right-aligned in its width; a word as wide or wider is held as it is (cut as the text is).
  const auto width = static_cast<size_t>(kSpeedWidth);
  if (word.size() >= width) {
    speed.Set(word);
    return;
  }
  char padded[kSpeedWidth];
  const size_t pad = width - word.size();
  std::memset(padded, ' ', pad);
  if (!word.empty()) std::memcpy(padded + pad, word.data(), word.size());
  speed.Set(std::string_view(padded, width));
}

template <class Source>
class Pass {
 public:
  Pass(const CallLogRun& run, PassState& state, Source& source)
      : run_(run), state_(state), pending_(state.pending), totals_(state.totals), source_(source) {}

  // The whole log, as one plain pass: the line read with the end is processed too.
  void All() {
    bool atEnd = false;
    do {
      Line(source_.Next(atEnd), atEnd);
    } while (!atEnd);
  }

  // The lines of a range: first those of a "FILES" group that the range before it left open.
  void Range() {
    bool atEnd = false;
    while (state_.groupLeft > 0 && !source_.Done()) {
      const std::string_view line = source_.Next(atEnd);
      --state_.groupLeft;
      if (run_.options.names) {
        AddFileName(state_.groupDownload ? pending_.downloadNames : pending_.uploadNames,
                    LineWords(line).Word(3));
      }
      if (atEnd) return;
    }
    while (!atEnd && !source_.Done()) Line(source_.Next(atEnd), atEnd);
  }

 private:
  void Line(std::string_view line, bool& atEnd) {
    uint64_t spaces = 0;
    const LineWords words = source_.LineSpaces(spaces) ? LineWords(line, spaces) : LineWords(line);
    if (words.Word(1) == run_.settings.LogBodge) return;
    int32_t month = 0;
    int32_t day = 0;
    ReadNumber(Columns(line, 1, 2), month);
    if (ReadNumber(Columns(line, 4, 2), day)) {
      if (totals_.previousDay == kNoDay) {
        state_.sawDay = true;
        state_.firstDay = day;
      }
      if (day != totals_.previousDay) {
        ++totals_.days;
        totals_.previousDay = day;
      }
    }
    const std::string_view event = words.Word(3);
    if (event == "ANSWER" || event == "CRASH") {
      Answer(words, event == "CRASH", month, day);
    } else if (event == "DISCONNECT") {
      Disconnect(words);
    } else if (event == "PASSWORD:") {
      state_.passwordLineSeen = true;
    } else if (event == "OPEN") {
      ++pending_.doors;
      ++totals_.doors;
    } else if (event == ";") {
      Remark(words);
    } else if (!pending_.disconnected) {
      Transfer(words, atEnd);
    }
  }

  void Answer(const LineWords& words, bool crash, int month, int day) {
    if (pending_.inCall) RecordCall(run_, state_, false, pending_.sinceMarker);
    pending_.sinceMarker = false;
    pending_.disconnected = false;
    pending_.hasDuration = false;
    pending_.carrierLoss = false;
    pending_.messages = pending_.uploads = pending_.downloads = pending_.doors = 0;
    pending_.uploadNames.clear();
    pending_.downloadNames.clear();
    pending_.markerText.clear();
    state_.passwordLineSeen = false;
    const std::string_view speed = words.Word(crash ? 5 : 4);
    if (!crash && speed != "Local") CountSpeed(totals_, speed);
    SetSpeed(pending_.speed, speed);
    // A netmail call names no caller. The caller's name is looked up when the call is recorded,
    // a few lines on: the memory the look-up needs is fetched meanwhile.
    pending_.caller = nullptr;
    pending_.bySysop = false;
    pending_.callerLookup = !crash;
    if (!crash) {
      const std::string_view name = words.Span(5, kLastNameWord).substr(0, kCallerNameMax);
      pending_.callerName.Set(name);
      pending_.callerKey = bbsdata::PrepareUserLookup(run_.users, name);
    }
    pending_.clock.Set(words.Word(2));
    pending_.month = month;
    pending_.day = day;
    if (crash) {
      RecordCall(run_, state_, true, false);
    } else {
      pending_.inCall = true;
    }
  }

  void Disconnect(const LineWords& words) {
    if (!pending_.inCall || pending_.disconnected) return;
    pending_.disconnected = true;
    if (!run_.options.duration) return;
    pending_.hasDuration = true;
    const std::string_view length = words.Word(4);
    std::string_view minutes;
    if (length.size() == 7) {
      pending_.hours.Set(Columns(length, 1, 1));
      minutes = Columns(length, 3, 2);
    } else {
      pending_.hours.Set(Columns(length, 1, 2));
      minutes = Columns(length, 4, 2);
    }
    if (!minutes.empty() && minutes.front() == '0') minutes.remove_prefix(1);
    pending_.minutes.Set(minutes);
  }

  void Remark(const LineWords& words) {
    const std::string_view remark = words.Span(4, 5);
    if (remark == "CARRIER LOSS") {
      if (!pending_.disconnected) pending_.carrierLoss = true;
    } else if (remark == "VEXA MSG" || remark == "VEXA Msg") {
      ++pending_.messages;
      ++totals_.messages;
    } else if (remark == "VEXA MsgCount") {
      const int32_t count = text::NumberOrZero(words.Word(6));
      pending_.messages = count;
      totals_.messages += count;
    } else if (remark == "VEXA Since") {
      if (pending_.inCall) RecordCall(run_, state_, false, pending_.sinceMarker);
      pending_.inCall = true;
      pending_.sinceMarker = true;
      pending_.markerText = text::Cut(words.Span(6, text::kMaxText), kNamesMax);
    }
  }

  void Transfer(const LineWords& words, bool& atEnd) {
    std::string_view direction = words.Word(4);
    int64_t count = 1;
    bool group = false;
    std::string_view fileName;
    if (direction == "TX:" || direction == "RX:") {
      group = words.Word(6) == "FILES";
      if (group) {
        count = text::NumberOrZero(words.Word(5));
      } else {
        fileName = words.Word(5);
      }
    } else {
      direction = words.Word(3);
      if (direction != "TX:" && direction != "RX:") return;
      fileName = words.Word(4);
    }
    const bool download = direction == "TX:";
    std::string& names = download ? pending_.downloadNames : pending_.uploadNames;
    (download ? pending_.downloads : pending_.uploads) += count;
    (download ? totals_.downloads : totals_.uploads) += count;
    const bool gather = run_.options.names;
    if (!group) {
      if (gather) AddFileName(names, fileName);
      return;
    }
    for (int64_t i = 0; i < count && !atEnd; ++i) {
      if (source_.Done()) {
        // The range ends inside the group: the next range begins with the rest of it.
        state_.groupLeft = count - i;
        state_.groupDownload = download;
        return;
      }
      const std::string_view line = source_.Next(atEnd);
      if (gather) AddFileName(names, LineWords(line).Word(3));
    }
  }

  const CallLogRun& run_;
  PassState& state_;
  PendingCall& pending_;
  LogTotals& totals_;
  Source& source_;
};

// The first line start at or after from: just past a line end (a CR LF pair taken whole). Lines
// are short, so a small block read at a time finds it.
int64_t LineStartAfter(platform::SharedFile& file, int64_t from, int64_t end) {
  char block[kBoundBlock + 1];
  for (int64_t at = from - 1; at < end;) {
    size_t got = 0;
    const auto wanted = static_cast<size_t>(std::min<int64_t>(kBoundBlock + 1, end - at));
    platform::CheckIo(file.ReadAt(at, block, wanted, got));
    if (got == 0) return end;
    // The last byte read is looked at only as the one after a carriage return.
    const size_t looked = got > 1 && at + static_cast<int64_t>(got) < end ? got - 1 : got;
    for (size_t i = 0; i < looked; ++i) {
      if (block[i] == '\n') return at + static_cast<int64_t>(i) + 1;
      if (block[i] == '\r') {
        const bool pair = i + 1 < got && block[i + 1] == '\n';
        return std::min(end, at + static_cast<int64_t>(i) + (pair ? 2 : 1));
      }
    }
    at += static_cast<int64_t>(looked);
  }
  return end;
}

// How the log is cut into ranges: range k begins at the first line start at or after its
// share of the bytes (the first range at the log's first line to report).
struct RangePlan {
  int64_t begin = 0;
  int64_t end = 0;
  int64_t ranges = 1;
  int64_t Bound(platform::SharedFile& file, int64_t k) const {
    if (k == 0) return begin;
    if (k >= ranges) return end;
    return LineStartAfter(file, begin + (end - begin) / ranges * k, end);
  }
};

// Where one range of the log begins its calls, and what it made of them. Each is built by the
// thread that read the range, and kept on cache lines of its own.
struct alignas(64) RangeResult {
  int64_t start = 0;      // the range: [start, end)
  int64_t end = 0;        //
  int64_t callStart = 0;  // the first "ANSWER" or "CRASH" line; the range's end when none
  int64_t lines = 0;      // lines read from callStart on
  PassState state;
  std::exception_ptr failure;
  bool done = false;  // under the Finished's lock
};

// Tells the calling thread that a range is read, so that it puts each range together with the
// pass as soon as it is there, while the others are still read.
class Finished {
 public:
  void Mark(RangeResult& result) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      result.done = true;
    }
    changed_.notify_all();
  }
  void WaitFor(const RangeResult& result) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&result] { return result.done; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

bool StartsCall(const CallLogRun& run, std::string_view line) {
  const LineWords words(line);
  if (words.Word(1) == run.settings.LogBodge) return false;
  return words.Word(3) == "ANSWER" || words.Word(3) == "CRASH";
}

// Whether the threads may go on to their ranges' calls: they wait while what the pass needs is
// read (the user list), and stop when that failed. A mutex and condition rather than an atomic
// wait: the standard library's atomic wait can miss its wake-up on hosts without a futex.
class Go {
 public:
  void Give(bool go) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state_ = go ? 1 : -1;
      given_.store(true, std::memory_order_release);
    }
    changed_.notify_all();
  }
  // Whether Wait would return at once.
  bool Given() const { return given_.load(std::memory_order_acquire); }
  bool Wait() const {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return state_ != 0; });
    return state_ > 0;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  int state_ = 0;
  std::atomic<bool> given_{false};
};

// Where range k's lines and calls begin and end.
struct RangeBounds {
  int64_t start = 0;
  int64_t end = 0;
  int64_t callStart = 0;  // the first "ANSWER" or "CRASH" line; the range's end when none
};

RangeBounds FindBounds(const CallLogRun& run, platform::SharedFile& file, const RangePlan& plan,
                       int64_t k) {
  RangeBounds bounds;
  bounds.start = plan.Bound(file, k);
  bounds.end = plan.Bound(file, k + 1);
  bounds.callStart = bounds.end;
  // A range's first call is a few lines in: a small block finds it.
  LogLines lines(file, bounds.start, bounds.end, k + 1 == plan.ranges, kFirstCallBlock);
  while (!lines.Done()) {
    bool atEnd = false;
    if (StartsCall(run, lines.Next(atEnd))) {
      bounds.callStart = lines.LineStart();
      break;
    }
  }
  return bounds;
}

// Range bounds found ahead, while the user list is read, by whichever thread has nothing else to
// do yet. The thread that later reads the range takes them when they are ready and otherwise finds
// them itself, so a thread the host stops meanwhile holds up nobody.
struct alignas(64) BoundsAhead {
  std::atomic<int> state{0};  // 0: not taken, 1: being found, 2: ready
  RangeBounds bounds;
};

struct RangeWork;

struct ThreadStart {
  RangeWork* work = nullptr;
  size_t index = 0;
};

// What the range threads share: ranges are taken in order, each by the first thread to ask.
struct RangeWork {
  const CallLogRun& run;
  platform::SharedFile& file;
  const RangePlan& plan;
  const Go& go;
  std::vector<RangeResult>& results;
  Finished& finished;
  std::vector<BoundsAhead> ahead;
  std::atomic<size_t> nextAhead{0};
  std::atomic<size_t> nextRead{0};
  std::vector<platform::HostThread> threads;  // [0] is the calling thread's place, unused
  std::vector<ThreadStart> starts;
};

// Range k's calls, from its first call line on, into its result.
void ReadRangeCalls(RangeWork& work, size_t k, bool& prepared, RangeResult& result) {
  try {
    BoundsAhead& ahead = work.ahead[k];
    const RangeBounds bounds =
        ahead.state.load(std::memory_order_acquire) == 2
            ? ahead.bounds
            : FindBounds(work.run, work.file, work.plan, static_cast<int64_t>(k));
    result.start = bounds.start;
    result.end = bounds.end;
    result.callStart = bounds.callStart;
    if (result.callStart == result.end) return;
    const CallLogRun& run = work.run;
    if (!prepared) {
      // Every call looks its caller up: the names are fetched in one stream first.
      bbsdata::PrepareUserLookups(run.users);
      prepared = true;
    }
    PassState state;
    state.rangeOnly = true;
    state.totals.previousDay = kNoDay;
    state.visitors.window = run.calllog.pass.visitors.window;
    LogLines lines(work.file, result.callStart, result.end,
                   static_cast<int64_t>(k) + 1 == work.plan.ranges);
    Pass<LogLines>(run, state, lines).Range();
    result.lines = lines.LinesRead();
    result.state = std::move(state);
  } catch (...) {
    result.failure = std::current_exception();
  }
}

void ReadRange(RangeWork& work, size_t k, bool& prepared) {
  RangeResult& result = work.results[k];
  ReadRangeCalls(work, k, prepared, result);
  work.finished.Mark(result);
}

// One range thread's work (the calling thread's too, once it has read the user list): bounds
// found ahead until the go, then ranges read until none is left.
void WorkOnRanges(RangeWork& work) {
  const size_t ranges = work.results.size();
  while (!work.go.Given()) {
    const size_t k = work.nextAhead++;
    if (k >= ranges) break;
    BoundsAhead& ahead = work.ahead[k];
    int free = 0;
    if (!ahead.state.compare_exchange_strong(free, 1)) continue;
    try {
      ahead.bounds = FindBounds(work.run, work.file, work.plan, static_cast<int64_t>(k));
      ahead.state.store(2, std::memory_order_release);
    } catch (...) {
      // Left to the thread that reads the range: it meets the failure itself.
    }
  }
  if (!work.go.Wait()) return;
  bool prepared = false;
  for (size_t k = work.nextRead++; k < ranges; k = work.nextRead++) ReadRange(work, k, prepared);
}

// The calling thread starts range threads 1 and 2, and each of those starts every second one of
// the rest. A thread the host starts runs only once it is given a core: on a busy host that wait
// is long, so no thread waits for more than two of them, and the calling thread makes only two
// starts before it reads the user list.
constexpr size_t kFirstStarts = 2;

void RangeThread(void* argument);

void StartRangeThread(RangeWork& work, size_t i) {
  if (i >= work.threads.size()) return;
  work.starts[i] = ThreadStart{&work, i};
  // A host that gives no more threads leaves their ranges to the threads it gave.
  work.threads[i].Start(&RangeThread, &work.starts[i], kRangeThreadStack);
}

void RangeThread(void* argument) {
  const ThreadStart& start = *static_cast<const ThreadStart*>(argument);
  if (start.index <= kFirstStarts) {
    for (size_t i = start.index + kFirstStarts; i < start.work->threads.size(); i += kFirstStarts) {
      StartRangeThread(*start.work, i);
    }
  }
  WorkOnRanges(*start.work);
}

void AddTotals(LogTotals& into, const LogTotals& from) {
  into.bbsCalls += from.bbsCalls;
  into.sysopCalls += from.sysopCalls;
  into.localCalls += from.localCalls;
  into.netmailCalls += from.netmailCalls;
  into.baud300 += from.baud300;
  into.baud1200 += from.baud1200;
  into.baud2400 += from.baud2400;
  into.baud9600 += from.baud9600;
  into.baud19200 += from.baud19200;
  into.messages += from.messages;
  into.uploads += from.uploads;
  into.downloads += from.downloads;
  into.doors += from.doors;
}

void ReleaseNames(NameStore& names, const CallRecord& record) {
  names.Release(record.uploadNames);
  names.Release(record.downloadNames);
  names.Release(record.markerText);
}

// Adds what a range built, from its first call line on, to the pass that has read up to there.
void MergeRange(CallLogRun& run, PassState& pass, PassState& range) {
  AddTotals(pass.totals, range.totals);
  if (range.sawDay) {
    pass.totals.days += range.totals.days - (pass.totals.previousDay == range.firstDay ? 1 : 0);
    pass.totals.previousDay = range.totals.previousDay;
  }
  VisitorList& list = pass.visitors;
  VisitorList& added = range.visitors;
  if (added.appended > 0) {
    if (!run.options.reverse && list.appended == 0 && list.lastCallByCaller < 0) {
      list.lastCallByCaller = 0;
    }
    if (added.lastCallByCaller >= 0) list.lastCallByCaller = list.appended + added.lastCallByCaller;
    if (list.window > 0 && static_cast<size_t>(added.appended) >= list.window) {
      for (const CallRecord& record : list.records) ReleaseNames(pass.names, record);
      list.records.clear();
    }
    // Taken from the front as they are added, so the two lists are never both whole in memory.
    for (; !added.records.empty(); added.records.pop_front()) {
      CallRecord record = added.records.front();
      record.uploadNames = pass.names.Add(range.names.Text(record.uploadNames));
      record.downloadNames = pass.names.Add(range.names.Text(record.downloadNames));
      record.markerText = pass.names.Add(range.names.Text(record.markerText));
      if (list.window > 0 && list.records.size() >= list.window) {
        ReleaseNames(pass.names, list.records.front());
        list.records.pop_front();
      }
      list.records.push_back(record);
    }
    list.appended += added.appended;
  }
  pass.pending = std::move(range.pending);
  pass.passwordLineSeen = range.passwordLineSeen;
  pass.groupLeft = range.groupLeft;
  pass.groupDownload = range.groupDownload;
}

// Puts range k together with the pass that has read up to its start: the lines before its first
// call line in order, then what its thread made of the rest. Gives the lines read for it.
int64_t JoinRange(CallLogRun& run, platform::SharedFile& file, const RangePlan& plan, int64_t k,
                  RangeResult& result) {
  PassState& pass = run.calllog.pass;
  const bool lastRange = k + 1 == plan.ranges;
  // The lines before the range's first call line, in order.
  // Those are a few: a block their size is made for them.
  LogLines before(file, result.start, result.callStart, lastRange && result.callStart == plan.end,
                  static_cast<size_t>(std::clamp<int64_t>(result.callStart - result.start, 1,
                                                          LogLines::kBlockSize)));
  Pass<LogLines>(run, pass, before).Range();
  if (result.callStart == result.end) return before.LinesRead();
  if (pass.groupLeft > 0) {
    // A "FILES" group takes the range's first call line for a file name: read it in order.
    LogLines rest(file, result.callStart, result.end, lastRange);
    Pass<LogLines>(run, pass, rest).Range();
    return before.LinesRead() + rest.LinesRead();
  }
  if (pass.pending.inCall) RecordCall(run, pass, false, pass.pending.sinceMarker);
  MergeRange(run, pass, result.state);
  return before.LinesRead() + result.lines;
}

// The pass with a given number of threads and smallest range (1 thread: one plain pass); first
// is done on this thread while the others find their first calls.
void AssembleCallsInRanges(CallLogRun& run, int threads, int64_t smallestRange,
                           const std::function<void()>& first) {
  PassState& pass = run.calllog.pass;
  pass.pending = PendingCall{};
  CallLogReader reader(run);
  // Where the indicator turns, it turns for the files first read first, so they are read before
  // the log is opened; otherwise the log opens first, and a failure to open it waits for theirs.
  bool firstDone = !first;
  if (!firstDone && !run.screen.nowork) {
    first();
    firstDone = true;
  }
  std::exception_ptr openFailure;
  try {
    reader.Open();
  } catch (...) {
    openFailure = std::current_exception();
  }
  if (openFailure) {
    if (!firstDone) first();
    std::rethrow_exception(openFailure);
  }

  RangePlan plan;
  plan.begin = reader.Position();
  plan.end = reader.End();
  const int64_t span = plan.end - plan.begin;
  plan.ranges = threads > 1 && smallestRange > 0
                    ? std::min<int64_t>(int64_t{threads} * kRangesPerThread, span / smallestRange)
                    : 1;
  if (plan.ranges <= 1) {
    if (!firstDone) first();
    pass.passwordLineSeen = run.exitFlags.PasswordLineSeen;
    Pass<CallLogReader>(run, pass, reader).All();
  } else {
    platform::SharedFile& file = reader.File();
    std::vector<RangeResult> results(static_cast<size_t>(plan.ranges));
    Go go;
    Finished finished;
    // This thread reads ranges too: threads - 1 more are started (slot 0 is this one's).
    const size_t started = std::min(static_cast<size_t>(threads) - 1, results.size()) + 1;
    RangeWork work{run,
                   file,
                   plan,
                   go,
                   results,
                   finished,
                   std::vector<BoundsAhead>(results.size()),
                   {},
                   {},
                   std::vector<platform::HostThread>(started),
                   std::vector<ThreadStart>(started)};
    // The first range threads start the others while this one reads what the calls need, then
    // reads ranges too.
    for (size_t i = 1; i <= kFirstStarts; ++i) StartRangeThread(work, i);
    std::exception_ptr firstFailure;
    if (!firstDone) {
      try {
        first();
      } catch (...) {
        firstFailure = std::current_exception();
      }
    }
    go.Give(!firstFailure);
    // Once no range is left to take, the ranges are put together in order, each as soon as it
    // is read. A failure is given only once every thread is done: the first in range order.
    std::exception_ptr joinFailure;
    int64_t linesJoined = 0;
    if (!firstFailure) {
      WorkOnRanges(work);
      pass.passwordLineSeen = run.exitFlags.PasswordLineSeen;
      try {
        for (int64_t k = 0; k < plan.ranges; ++k) {
          RangeResult& result = results[k];
          finished.WaitFor(result);
          if (result.failure) break;
          linesJoined += JoinRange(run, file, plan, k, result);
        }
      } catch (...) {
        joinFailure = std::current_exception();
      }
    }
    // A thread is joined after the one that started it, so its start is known by then.
    for (platform::HostThread& thread : work.threads) thread.Join();
    if (firstFailure) std::rethrow_exception(firstFailure);
    for (const RangeResult& result : results) {
      if (result.failure) std::rethrow_exception(result.failure);
    }
    if (joinFailure) std::rethrow_exception(joinFailure);
    reader.CountLines(linesJoined);
  }
  reader.Close();
  if (pass.pending.inCall) RecordCall(run, pass, false, pass.pending.sinceMarker);
  run.exitFlags.PasswordLineSeen = pass.passwordLineSeen;
}

}  // namespace

void AssembleCalls(CallLogRun& run, const PassSplit& split, const std::function<void()>& first) {
  const int threads =
      split.threads > 0
          ? split.threads
          : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMostThreads);
  AssembleCallsInRanges(run, threads,
                        split.smallestRange > 0 ? split.smallestRange : kSmallestRange, first);
}

}  // namespace vexa::calllog
