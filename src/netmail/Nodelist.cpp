// NODELIST.BBS: every line becomes one entry in file order; lookups go through indexes that
// give the same entry as a walk of the list from its head.
#include "netmail/Nodelist.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "netmail/NetmailRun.h"
#include "platform/FileReaders.h"
#include "platform/HostMemory.h"
#include "platform/PagesAhead.h"
#include "terminal/Output.h"
#include "text/ByteBits.h"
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

// A line that reaches the sysop name's last column has every field whole. Its fields are cut
// from a copy with room after it, by a bit for each byte that is a space, where the bytes of a
// machine word lie in the order of the line (the location's words are shifted as numbers).
constexpr size_t kFullLine = kSysopColumn + kSysopWidth - 1;
constexpr bool kWordsInLineOrder = std::endian::native == std::endian::little;
constexpr size_t kPhoneSearched = 32;  // bytes searched for the telephone number at once

// Bit i for byte i of a field of 17 to 32 bytes that is a space.
uint32_t SpacesInField(const char* field, size_t width) {
  const uint32_t last = text::BitsOf16(field + width - 16, ' ');
  const uint32_t spaces = text::BitsOf16(field, ' ') | last << (width - 16);
  return spaces & static_cast<uint32_t>((uint64_t{1} << width) - 1);
}

// Copies N bytes (from has them) and keeps size of them, at most N. The bytes past the length
// are the bytes after the field's text, never looked at.
template <size_t N>
void SetField(text::FixedText<N>& field, const char* from, size_t size) {
  std::memcpy(field.bytes, from, N);
  field.length = static_cast<uint8_t>(std::min(size, N));
}

// A field without the spaces around it, as WithoutSpaces gives it.
template <size_t N>
void SetWithoutSpaces(text::FixedText<N>& field, const char* from, uint32_t words) {
  if (words == 0) {
    field.length = 0;
    return;
  }
  const int first = std::countr_zero(words);
  const int last = 31 - std::countl_zero(words);
  SetField(field, from + first, static_cast<size_t>(last - first + 1));
}

// The fields of a full line, as the byte-by-byte cutting below gives them. The telephone number
// is found here when it ends within the first bytes; false otherwise, the rest then cut.
bool ParseFullLine(const char* line, NodelistEntry& entry) {
  // The line's columns and room after them for whole words and fields read past its end.
  char copy[kFullLine + 32];
  std::memcpy(copy, line, kFullLine);
  std::memset(copy + kFullLine, 0, sizeof copy - kFullLine);
  SetField(entry.Address, copy, sizeof entry.Address.bytes);
  // The second word, read before the location changes: each search ends at a bit past the
  // bytes searched.
  const uint64_t spaces = uint64_t{SpacesInField(copy, kPhoneSearched)} | uint64_t{1}
                                                                              << kPhoneSearched;
  const uint64_t others = ~spaces | uint64_t{1} << kPhoneSearched;
  const auto next = [](uint64_t bits, int from) {
    return std::countr_zero(bits & (~uint64_t{0} << from));
  };
  const int start = next(spaces, next(others, 0));
  const int phone = next(others, start);
  const int end = next(spaces, phone);
  if (end >= static_cast<int>(kPhoneSearched)) return false;
  SetField(entry.Phone, copy + phone, static_cast<size_t>(end - phone));
  entry.phoneLonger = end - phone > static_cast<int>(sizeof entry.Phone.bytes);
  // Underscores in the location stand for spaces. Its 13 bytes and the 3 after them are changed
  // in two words and set from them, shifted to the field's first byte: changed bytes stored and
  // read again at once would wait for the stores.
  static_assert(kLocationWidth > 8 && kLocationWidth <= 16);
  uint64_t low = text::EightBytes(copy + kLocationColumn - 1);
  uint64_t high = text::EightBytes(copy + kLocationColumn + 7);
  low ^= (text::BytesThatAre(low, '_') >> 7) * static_cast<uint8_t>('_' ^ ' ');
  high ^= (text::BytesThatAre(high, '_') >> 7) * static_cast<uint8_t>('_' ^ ' ');
  const uint32_t locationWords = ~(text::GatheredBits(text::BytesThatAre(low, ' ')) |
                                   text::GatheredBits(text::BytesThatAre(high, ' ')) << 8) &
                                 ((uint32_t{1} << kLocationWidth) - 1);
  if (locationWords == 0) {
    entry.Location.length = 0;
  } else {
    const int first = std::countr_zero(locationWords);
    const int last = 31 - std::countl_zero(locationWords);
    if (first >= 8) {
      low = high >> (8 * (first - 8));
      high = 0;
    } else if (first > 0) {
      low = low >> (8 * first) | high << (64 - 8 * first);
      high >>= 8 * first;
    }
    std::memcpy(entry.Location.bytes, &low, 8);
    std::memcpy(entry.Location.bytes + 8, &high, kLocationWidth - 8);
    entry.Location.length = static_cast<uint8_t>(last - first + 1);
  }
  // The system name loses a last word that starts with a dot, when it has words before it.
  const char* const system = copy + kSystemColumn - 1;
  const uint32_t systemSpaces = SpacesInField(system, kSystemWidth);
  uint32_t systemWords = ~systemSpaces & ((uint32_t{1} << kSystemWidth) - 1);
  if (systemWords != 0) {
    const int first = std::countr_zero(systemWords);
    const int last = 31 - std::countl_zero(systemWords);
    const uint32_t inside =
        systemSpaces & ((uint32_t{1} << last) - 1) & ~((uint32_t{2} << first) - 1);
    if (inside != 0) {
      const int lastSpace = 31 - std::countl_zero(inside);
      if (system[lastSpace + 1] == '.') systemWords &= (uint32_t{1} << lastSpace) - 1;
    }
  }
  SetWithoutSpaces(entry.SystemName, system, systemWords);
  const char* const sysop = copy + kSysopColumn - 1;
  SetWithoutSpaces(entry.SysopName, sysop,
                   ~SpacesInField(sysop, kSysopWidth) & ((uint32_t{1} << kSysopWidth) - 1));
  return true;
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

}  // namespace

NodelistEntry ParseNodelistLine(std::string_view line) {
  NodelistEntry entry;
  ParseNodelistLine(line, entry);
  return entry;
}

void ParseNodelistLine(std::string_view line, NodelistEntry& entry) {
  const std::string_view used = line.substr(0, text::kMaxText);
  if (kWordsInLineOrder && used.size() >= kFullLine && ParseFullLine(used.data(), entry)) return;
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
  platform::PagesAhead ahead;
  size_t sampled = 0;  // bytes of the first lines
  const bool indexing = nodelist.IndexAddressesAsRead;
  std::optional<AddressIndex> byAddress;
  size_t indexed = 0;  // entries whose addresses are in it
  const auto addAddress = [&](size_t i) {
    byAddress->Add(entries[i].Address.View(), static_cast<int32_t>(i));
  };
  const auto add = [&](std::string_view line) {
    ParseNodelistLine(line, entries.emplace_back());
    if (entries.back().phoneLonger) {
      longPhones.emplace(static_cast<uint32_t>(entries.size() - 1),
                         SecondWord(line.substr(0, text::kMaxText)));
    }
    if (entries.size() <= kSampleLines) {
      sampled += line.size() + 2;  // and its CR LF
      if (entries.size() == kSampleLines && fileSize >= kLargeList) {
        const size_t lines = static_cast<size_t>(fileSize) / (sampled / kSampleLines + 1);
        const size_t expected = std::min(entries.capacity(), lines / 16 * 15);
        char* const entriesAhead = reinterpret_cast<char*>(entries.data() + entries.size());
        const size_t entriesAheadBytes =
            expected > entries.size() ? (expected - entries.size()) * sizeof(NodelistEntry) : 0;
        if (indexing) {
          // The index's table, sized for the lines the list seems to have, has its pages made
          // ready first; once they are, the addresses so far go in, and then each as its line
          // is read, while the entry is at hand.
          byAddress.emplace(lines);
          ahead.Start(byAddress->Memory(), byAddress->MemoryBytes(), entriesAhead,
                      entriesAheadBytes);
        } else if (entriesAheadBytes > 0) {
          ahead.Start(entriesAhead, entriesAheadBytes);
        }
      }
    } else if (byAddress && (indexed > 0 || ahead.FirstReady())) {
      if (indexed == 0) {
        while (indexed + 1 < entries.size()) addAddress(indexed++);
      }
      addAddress(indexed++);
    }
  };
  if (!ReadNodelistLines(run, reserve, add)) return;
  ahead.Stop();
  if (byAddress) {
    // A table the helper did not make ready is made ready here at once: an empty slot is read
    // before it is written, and a fresh page read first is provided twice.
    if (indexed == 0)
      platform::PreparePagesForWriting(byAddress->Memory(), byAddress->MemoryBytes());
    while (indexed < entries.size()) addAddress(indexed++);
  }
  nodelist = NodelistData();
  nodelist.IndexAddressesAsRead = indexing;
  nodelist.Entries = std::move(entries);
  if (byAddress) {
    byAddress->Attach(nodelist.Entries);
    nodelist.byAddress_ = std::move(byAddress);
  }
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
