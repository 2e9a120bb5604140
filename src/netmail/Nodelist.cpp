// NODELIST.BBS: every line becomes one entry in file order; lookups go through indexes that
// give the same entry as a walk of the list from its head.
#include "netmail/Nodelist.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "netmail/NetmailRun.h"
#include "platform/FileReaders.h"
#include "platform/HostMemory.h"
#include "platform/HostThread.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::netmail {

namespace {

constexpr size_t kLocationColumn = 25;
constexpr size_t kLocationWidth = 13;
constexpr size_t kSystemColumn = 40;
constexpr size_t kSystemWidth = 21;
constexpr size_t kSysopColumn = 62;
constexpr size_t kSysopWidth = 18;
constexpr size_t kLookupNameMax = 30;
constexpr int kLinesPerIndicatorTurn = 100;
constexpr size_t kReadBlock = size_t{128} << 10;
// A list of a megabyte or more has its entries' memory readied ahead, as its first lines show.
constexpr int64_t kLargeList = int64_t{1} << 20;
constexpr size_t kSampleLines = 1000;

// Columns first to first + width - 1 of the line (counting from 1), as many as it has.
std::string_view Columns(std::string_view line, size_t first, size_t width) {
  return first > line.size() ? std::string_view() : line.substr(first - 1, width);
}

std::string_view WithoutSpaces(std::string_view text) {
  size_t first = 0, last = text.size();
  while (first < last && text[first] == ' ') ++first;
  while (last > first && text[last - 1] == ' ') --last;
  return text.substr(first, last - first);
}

// The second space-separated word.
std::string_view SecondWord(std::string_view line) {
  size_t at = 0;
  const size_t size = line.size();
  while (at < size && line[at] == ' ') ++at;
  while (at < size && line[at] != ' ') ++at;
  while (at < size && line[at] == ' ') ++at;
  size_t end = at;
  while (end < size && line[end] != ' ') ++end;
  return line.substr(at, end - at);
}

// The system name field without its trailing ".XX" word; one word stays whole.
std::string_view SystemNameOf(std::string_view field) {
  const std::string_view words = WithoutSpaces(field);
  const size_t lastSpace = words.rfind(' ');
  if (lastSpace == std::string_view::npos || words[lastSpace + 1] != '.') return words;
  return WithoutSpaces(words.substr(0, lastSpace));
}

std::string_view SysopNameOf(std::string_view line) {
  return WithoutSpaces(Columns(line.substr(0, text::kMaxText), kSysopColumn, kSysopWidth));
}

NodelistEntry* EntryOfName(NodelistData& nodelist, std::string_view name) {
  const int64_t found = nodelist.BySysopName().Find(
      name.substr(0, kLookupNameMax),
      [&](uint32_t number) { return nodelist.Entries[number].SysopName.View(); });
  return found < 0 ? nullptr : &nodelist.Entries[static_cast<size_t>(found)];
}

// Reads NODELIST.BBS line by line as the list is loaded, the indicator turning as it goes (only
// the first time in the run, as when the list was kept then); the file's size is told first.
// False (the missing list reported) when there is none.
template <typename SizeSeen, typename EachLine>
bool ReadNodelistLines(NetmailRun& run, const SizeSeen& sizeSeen, const EachLine& eachLine) {
  const std::string& path = run.bbs.NodelistPath;
  if (!text::FileExists(run.paths, path)) {
    terminal::SayMissing(run.screen, run.paths, path);
    return false;
  }
  // Large blocks, each line handed over in place: at most its first 255 characters.
  platform::TextReader file;
  platform::CheckIo(file.Open(run.paths, path, platform::CtrlZ::kEndsText, kReadBlock));
  int64_t size = 0;
  platform::CheckIo(file.Size(size));
  sizeSeen(size);
  int64_t linesRead = 0;
  const bool turning = !run.nodelist.ReadThrough;
  // A line is read before the end is tested, so even an empty file gives one line.
  std::string_view line;
  do {
    platform::CheckIo(file.NextLine(line));
    if (turning && linesRead % kLinesPerIndicatorTurn == 0) {
      terminal::ShowWorking(run.screen, "Reading NODELIST", run.options.whyQuery);
    }
    ++linesRead;
    eachLine(line);
  } while (!file.AtEnd());
  file.Close();
  if (turning) terminal::ClearWorking(run.screen);
  return true;
}

// Has the host ready the pages of a range for writing, a slice at a time, on a thread of its own,
// until the range is done or it is told to stop.
class PagesAhead {
 public:
  PagesAhead() = default;
  PagesAhead(const PagesAhead&) = delete;
  PagesAhead& operator=(const PagesAhead&) = delete;
  ~PagesAhead() { Stop(); }

  void Start(char* begin, size_t size) {
    begin_ = begin;
    size_ = size;
    thread_.Start(&Prepare, this, kStackBytes);  // without a thread, the writing does it all
  }
  void Stop() {
    stop_.store(true, std::memory_order_relaxed);
    thread_.Join();
  }

 private:
  static constexpr size_t kSlice = size_t{256} << 10;
  static constexpr size_t kStackBytes = size_t{64} << 10;

  static void Prepare(void* self) {
    PagesAhead& ahead = *static_cast<PagesAhead*>(self);
    for (size_t at = 0; at < ahead.size_ && !ahead.stop_.load(std::memory_order_relaxed);
         at += kSlice) {
      platform::PreparePagesForWriting(ahead.begin_ + at, std::min(kSlice, ahead.size_ - at));
    }
  }

  platform::HostThread thread_;
  std::atomic<bool> stop_{false};
  char* begin_ = nullptr;
  size_t size_ = 0;
};

}  // namespace

NodelistEntry ParseNodelistLine(std::string_view line) {
  const std::string_view used = line.substr(0, text::kMaxText);
  NodelistEntry entry;
  entry.Address.Set(used);
  // The whole word: a number cut short would show the wrong number. One longer than the list
  // holds in place is kept beside it (LoadNodelist).
  const std::string_view phone = SecondWord(used);
  entry.Phone.Set(phone);
  entry.phoneLonger = phone.size() > entry.Phone.size();
  // Underscores in the location stand for spaces.
  char location[kLocationWidth];
  const std::string_view field = Columns(used, kLocationColumn, kLocationWidth);
  for (size_t i = 0; i < field.size(); ++i) location[i] = field[i] == '_' ? ' ' : field[i];
  entry.Location.Set(WithoutSpaces(std::string_view(location, field.size())));
  entry.SystemName.Set(SystemNameOf(Columns(used, kSystemColumn, kSystemWidth)));
  entry.SysopName.Set(SysopNameOf(used));
  return entry;
}

std::string_view NodelistData::PhoneOf(const NodelistEntry& entry) const {
  if (!entry.phoneLonger) return entry.Phone;
  return longPhones_.at(static_cast<uint32_t>(&entry - Entries.data()));
}

const AddressIndex& NodelistData::ByAddress() {
  if (!byAddress_) byAddress_.emplace(Entries);
  return *byAddress_;
}

const text::NameIndex& NodelistData::BySysopName() {
  if (!bySysopName_) {
    // The first entry of a sysop name keeps it, as a walk from the head would find.
    text::NameIndex& index = bySysopName_.emplace(Entries.size());
    for (size_t i = 0; i < Entries.size(); ++i) {
      index.Add(Entries[i].SysopName, static_cast<uint32_t>(i), false,
                [&](uint32_t number) { return Entries[number].SysopName.View(); });
    }
  }
  return *bySysopName_;
}

void LoadNodelist(NetmailRun& run) {
  NodelistData& nodelist = run.nodelist;
  if (nodelist.NodelistLoaded) return;
  std::vector<NodelistEntry> entries;
  // Room at once for lines of 40 bytes or more: a list of such lines never moves while it loads,
  // where doubling would hold two copies of it for a moment. Room never used costs no memory.
  int64_t fileSize = 0;
  const auto reserve = [&](int64_t size) {
    fileSize = size;
    entries.reserve(static_cast<size_t>(size / 40 + 16));
  };
  std::unordered_map<uint32_t, std::string> longPhones;
  // A large list's entries are written into pages a helper has ready ahead, as far as the
  // length of its first lines says the list reaches, less a sixteenth: what lies past the list's
  // end would be memory taken for nothing.
  PagesAhead ahead;
  size_t sampled = 0;  // bytes of the first lines
  const auto add = [&](std::string_view line) {
    entries.push_back(ParseNodelistLine(line));
    if (entries.back().phoneLonger) {
      longPhones.emplace(static_cast<uint32_t>(entries.size() - 1),
                         SecondWord(line.substr(0, text::kMaxText)));
    }
    if (entries.size() <= kSampleLines) {
      sampled += line.size() + 2;  // and its CR LF
      if (entries.size() == kSampleLines && fileSize >= kLargeList) {
        const size_t expected =
            std::min(entries.capacity(),
                     static_cast<size_t>(fileSize) / (sampled / kSampleLines + 1) / 16 * 15);
        if (expected > entries.size()) {
          ahead.Start(reinterpret_cast<char*>(entries.data() + entries.size()),
                      (expected - entries.size()) * sizeof(NodelistEntry));
        }
      }
    }
  };
  if (!ReadNodelistLines(run, reserve, add)) return;
  ahead.Stop();
  nodelist = NodelistData();
  nodelist.Entries = std::move(entries);
  nodelist.longPhones_ = std::move(longPhones);
  nodelist.NodelistLoaded = true;
}

NodelistEntry* FindNodeByName(NetmailRun& run, std::string_view name) {
  LoadNodelist(run);
  return EntryOfName(run.nodelist, name);
}

bool NodelistHasSysop(NetmailRun& run, std::string_view name) {
  if (run.nodelist.NodelistLoaded) return EntryOfName(run.nodelist, name) != nullptr;
  const std::string_view sought = name.substr(0, kLookupNameMax);
  bool found = false;
  if (ReadNodelistLines(
          run, [](int64_t) {},
          [&](std::string_view line) { found = found || SysopNameOf(line) == sought; })) {
    run.nodelist.ReadThrough = true;
  }
  return found;
}

void ResetNodeStatistics(NetmailRun& run) {
  run.nodelist.Stats.assign(run.nodelist.Entries.size(), NodeStatistics{});
}

}  // namespace vexa::netmail
