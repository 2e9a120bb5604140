// USER.CTL: loaded once (in file order; the list runs the other way) in blocks of 64 records,
// searched by name and number through an index, and changed callers written back one 176-byte
// record at a time.
#include "bbsdata/UserFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bbsdata/BbsRun.h"
#include "platform/FileReaders.h"
#include "platform/FileWrites.h"
#include "platform/PagesAhead.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::bbsdata {

namespace {

constexpr size_t kStatusOffset = 0;
constexpr size_t kNameOffset = 1;
constexpr size_t kNameWidth = 31;
constexpr size_t kLocationOffset = 71;
constexpr size_t kLocationWidth = 31;
constexpr size_t kPhoneOffset = 102;
constexpr size_t kPhoneWidth = 11;
constexpr size_t kPasswordOffset = 113;
constexpr size_t kPasswordWidth = 21;
constexpr size_t kAccessOffset = 134;
constexpr size_t kNumberOffset = 150;
constexpr std::string_view kControlName = "SYS CTL";
constexpr size_t kChunkBlocks = 8;
constexpr int kEntriesReserved = 1 << 14;
constexpr size_t kPagesAheadEntries = 2048;

constexpr int kNameMax = 30;
constexpr int kLocationMax = 30;
constexpr int kPhoneMax = 10;
constexpr int kPasswordMax = 20;

int32_t ReadInt32(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  const uint32_t value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return static_cast<int32_t>(value);
}

// The text of a fixed field up to its first NUL (none: empty), at most maxLength of it.
std::string_view FieldView(const char* record, size_t offset, size_t width, size_t maxLength) {
  return FixedView(std::string_view(record + offset, width)).substr(0, maxLength);
}

std::string FieldText(const char* record, size_t offset, size_t width, int maxLength) {
  return std::string(FieldView(record, offset, width, static_cast<size_t>(maxLength)));
}

// Puts a text at the start of a fixed field filled with NUL bytes; the field keeps at least
// one NUL after the text.
void PutField(char* record, size_t offset, size_t width, std::string_view value) {
  std::memset(record + offset, 0, width);
  std::memcpy(record + offset, value.data(), std::min(value.size(), width - 1));
}

// Reads as many bytes as the block holds, or fewer at the end of the file.
size_t ReadBlock(platform::SharedFile& file, char* buffer, size_t size) {
  size_t filled = 0;
  while (filled < size) {
    size_t got = 0;
    platform::CheckIo(file.Read(buffer + filled, size - filled, got));
    if (got == 0) break;
    filled += got;
  }
  return filled;
}

// The table size for count keys: a power of two, at most three quarters full.
size_t TableSize(size_t count) {
  size_t size = 16;
  while (size / 4 * 3 < count) size *= 2;
  return size;
}

uint64_t Load64(const char* bytes) {
  uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// A hash of a name of up to 30 bytes: a few whole words, mixed.
uint64_t NameHash(std::string_view name) {
  const char* p = name.data();
  const size_t n = name.size();
  uint64_t hash = 0x9E3779B97F4A7C15ull ^ n;
  const auto mix = [&hash](uint64_t word) {
    hash = (hash ^ word) * 0xbf58476d1ce4e5b9ull;
    hash ^= hash >> 31;
  };
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8) mix(Load64(p + i));
    mix(Load64(p + n - 8));
  } else if (n >= 4) {
    uint32_t first;
    uint32_t last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    mix((static_cast<uint64_t>(first) << 32) | last);
  } else if (n > 0) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    mix((static_cast<uint64_t>(b[0]) << 16) | (static_cast<uint64_t>(b[n / 2]) << 8) | b[n - 1]);
  }
  hash ^= hash >> 29;
  hash *= 0x94d049bb133111ebull;
  return hash ^ (hash >> 32);
}

size_t NumberHash(int32_t number) {
  return static_cast<size_t>(
      (static_cast<uint64_t>(static_cast<uint32_t>(number)) * 0x9E3779B97F4A7C15ull) >> 32);
}

// The entry an index lookup found, or none (const as the list is).
template <typename Users>
auto* EntryOf(Users& users, int64_t found) {
  return found < 0 ? nullptr : &users.Entries[static_cast<size_t>(found)];
}

// Whether the first n bytes of a and b are the same (n at most 27), compared a word at a time:
// the words overlap rather than run past n.
bool SameBytes(const char* a, const char* b, size_t n) {
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8) {
      if (Load64(a + i) != Load64(b + i)) return false;
    }
    return Load64(a + n - 8) == Load64(b + n - 8);
  }
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view FixedView(std::string_view field) {
  const size_t end = field.find('\0');
  return end == std::string_view::npos ? std::string_view() : field.substr(0, end);
}

std::string FixedToText(std::string_view field) {
  return std::string(FixedView(field));
}

bool UserIndex::NameSlot::Holds(std::string_view name, const UserEntry* entries) const {
  if (length != name.size()) return false;
  if (name.size() <= kHeldName) return SameBytes(bytes, name.data(), name.size());
  return SameBytes(bytes, name.data(), kHeldName) && entries[entry].Name == name;
}

void* UserIndex::Reserve(size_t count) {
  nameSlots_.reserve(TableSize(count));
  return nameSlots_.data();
}

size_t UserIndex::ReservedBytes() const {
  return nameSlots_.capacity() * sizeof(NameSlot);
}

void UserIndex::Build(const std::vector<UserEntry>& entries) {
  const size_t size = TableSize(entries.size());
  entries_ = entries.data();
  count_ = entries.size();
  nameSlots_.assign(size, NameSlot{});
  numberSlots_.clear();
  const size_t mask = size - 1;
  // The slots are met in no order, and most are not in the cache: each name's hash is worked
  // out a few names ahead and its slot fetched meanwhile.
  constexpr size_t kAhead = 8;
  uint64_t hashes[kAhead];
  const auto hashAhead = [&](size_t i) {
    hashes[i % kAhead] = NameHash(entries[i].Name);
#if defined(__GNUC__)
    __builtin_prefetch(&nameSlots_[hashes[i % kAhead] & mask], 1);
#endif
  };
  for (size_t i = 0; i < std::min(kAhead, entries.size()); ++i) hashAhead(i);
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string_view name = entries[i].Name;
    const uint64_t hash = hashes[i % kAhead];
    if (i + kAhead < entries.size()) hashAhead(i + kAhead);
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      NameSlot& held = nameSlots_[slot];
      if (held.entry == kEmpty) {
        held.length = static_cast<uint8_t>(name.size());
        std::memcpy(held.bytes, name.data(), std::min(name.size(), kHeldName));
      } else if (!held.Holds(name, entries_)) {
        continue;
      }
      held.entry = static_cast<uint32_t>(i);
      break;
    }
  }
}

uint64_t UserIndex::HashName(std::string_view name) {
  return NameHash(name);
}

int64_t UserIndex::FindName(std::string_view name) const {
  return FindName(name, NameHash(name));
}

int64_t UserIndex::FindName(std::string_view name, uint64_t hash) const {
  if (nameSlots_.empty()) return -1;
  const size_t mask = nameSlots_.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const NameSlot& held = nameSlots_[slot];
    if (held.entry == kEmpty) return -1;
    if (held.Holds(name, entries_)) return held.entry;
  }
}

void UserIndex::PrepareName(uint64_t hash) const {
#if defined(__GNUC__)
  // The name's slot and the next few: a search goes on past a slot another name holds.
  if (nameSlots_.empty()) return;
  const size_t mask = nameSlots_.size() - 1;
  __builtin_prefetch(&nameSlots_[hash & mask]);
  __builtin_prefetch(&nameSlots_[(hash + 2) & mask]);
#else
  (void)hash;
#endif
}

void UserIndex::PrepareNames() const {
#if defined(__GNUC__)
  // A fetch for every cache line, in order: the table streams in at once.
  const auto* bytes = reinterpret_cast<const char*>(nameSlots_.data());
  const size_t size = nameSlots_.size() * sizeof(NameSlot);
  for (size_t at = 0; at < size; at += 64) __builtin_prefetch(bytes + at);
#endif
}

int64_t UserIndex::FindNumber(int32_t number) {
  if (count_ == 0) return -1;
  if (numberSlots_.empty()) {
    // Numbers are looked up by few reports: their table is made by the first look-up.
    numberSlots_.assign(TableSize(count_), NumberSlot{0, kEmpty});
    const size_t mask = numberSlots_.size() - 1;
    for (size_t i = 0; i < count_; ++i) {
      const int32_t held = entries_[i].UserNumber;
      for (size_t slot = NumberHash(held) & mask;; slot = (slot + 1) & mask) {
        NumberSlot& at = numberSlots_[slot];
        if (at.entry == kEmpty || at.number == held) {
          at = NumberSlot{held, static_cast<uint32_t>(i)};
          break;
        }
      }
    }
  }
  const size_t mask = numberSlots_.size() - 1;
  for (size_t slot = NumberHash(number) & mask;; slot = (slot + 1) & mask) {
    const NumberSlot& held = numberSlots_[slot];
    if (held.entry == kEmpty) return -1;
    if (held.number == number) return held.entry;
  }
}

void ReadUserFile(BbsRun& run) {
  UserData& users = run.users;
  if (users.UserFileLoaded) return;
  users.EntryPages.reset();
  users.Entries.clear();
  users.Index.Clear();

  platform::SharedFile file;
  platform::CheckIo(file.Open(run.paths, run.bbs.UserFilePath));
  int64_t fileSize = 0;
  platform::CheckIo(file.Size(fileSize));
  // Room for the callers the size tells of, though never more than a busy board has: a file of
  // holes must not make room it never fills (a larger list grows as it loads).
  const auto expected = static_cast<size_t>(
      std::clamp<int64_t>(fileSize / kUserRecordSize, 0, int64_t{kEntriesReserved}));
  users.Entries.reserve(expected);
  void* const slots = users.Index.Reserve(expected);
  // The entries and the index table are made ready while the file is read.
  if (expected >= kPagesAheadEntries) {
    users.EntryPages = std::make_unique<platform::PagesAhead>();
    users.EntryPages->Start(reinterpret_cast<char*>(users.Entries.data()),
                            expected * sizeof(UserEntry), static_cast<char*>(slots),
                            users.Index.ReservedBytes());
  }
  // Read several blocks at a time, taken one block after the other as if read so. The buffer is
  // small enough to be used again for every read, so the reads fault in no fresh memory, and it
  // is not cleared first: only what was read is looked at.
  const size_t blockSize = static_cast<size_t>(kUserRecordSize) * kUserBlockRecords;
  const size_t chunkSize = blockSize * kChunkBlocks;
  const std::unique_ptr<char[]> chunk(new char[chunkSize]);
  size_t chunkUsed = 0, chunkFilled = 0;
  int32_t base = 0;
  int64_t position = 0;
  for (;;) {
    // The indicator turns once for each block there is to read: none for an empty file, and
    // no extra turn after the last full block of a file of exactly 64, 128, ... records. The
    // size is asked before each read; a block read already is there to take.
    if (chunkUsed == chunkFilled) {
      int64_t size = 0;
      platform::CheckIo(file.Size(size));
      if (position >= size) break;
    }
    terminal::ShowWorking(run.screen, "Reading USER file", run.options.whyQuery);
    if (chunkUsed == chunkFilled) {
      chunkFilled = ReadBlock(file, chunk.get(), chunkSize);
      chunkUsed = 0;
    }
    const char* block = chunk.get() + chunkUsed;
    const size_t got = std::min(blockSize, chunkFilled - chunkUsed);
    chunkUsed += got;
    if (got == 0) break;
    position += static_cast<int64_t>(got);
    // A trailing fragment shorter than a record holds no whole caller and is passed over.
    const size_t records = got / kUserRecordSize;
    for (size_t i = 0; i < records; ++i) {
      const char* record = block + i * kUserRecordSize;
      if (record[kStatusOffset] != 0) continue;
      // A record of NUL bytes alone (a zeroed or sparse stretch of the file) holds nobody: it
      // costs no entry, so a file of holes cannot fill memory. A record with a name is not one.
      if (record[kNameOffset] == 0 && std::memcmp(record, record + 1, kUserRecordSize - 1) == 0) {
        continue;
      }
      if (std::string_view(record + kNameOffset, kControlName.size()) == kControlName) continue;
      UserEntry& entry = users.Entries.emplace_back();
      entry.Name = FieldView(record, kNameOffset, kNameWidth, kNameMax);
      entry.Location = FieldView(record, kLocationOffset, kLocationWidth, kLocationMax);
      entry.AccessLevel = record[kAccessOffset];
      entry.UserNumber = ReadInt32(record + kNumberOffset);
      entry.Phone = FieldView(record, kPhoneOffset, kPhoneWidth, kPhoneMax);
      entry.Password = FieldView(record, kPasswordOffset, kPasswordWidth, kPasswordMax);
      entry.RecordIndex = base + static_cast<int32_t>(i);
    }
    if (got < blockSize) break;
    base += kUserBlockRecords;
  }
  file.Close();
  // Built once the entries stand still: a file that grew while it was read moves them.
  users.Index.Build(users.Entries);
  if (users.EntryPages) users.EntryPages->StopSoon();
  terminal::ClearWorking(run.screen);
  users.UserFileLoaded = true;
}

// A name is looked up cut as the list holds names.
const UserEntry* FindUserByName(const UserData& users, std::string_view name) {
  return EntryOf(users, users.Index.FindName(name.substr(0, kNameMax)));
}

uint64_t PrepareUserLookup(const UserData& users, std::string_view name) {
  const uint64_t key = UserIndex::HashName(name.substr(0, kNameMax));
  users.Index.PrepareName(key);
  return key;
}

const UserEntry* FindUserByName(const UserData& users, std::string_view name, uint64_t key) {
  return EntryOf(users, users.Index.FindName(name.substr(0, kNameMax), key));
}

void PrepareUserLookups(const UserData& users) {
  users.Index.PrepareNames();
}

UserEntry* FindUserByName(BbsRun& run, std::string_view name) {
  return EntryOf(run.users, run.users.Index.FindName(name.substr(0, kNameMax)));
}

UserEntry* FindUserByNumber(BbsRun& run, int32_t number) {
  return EntryOf(run.users, run.users.Index.FindNumber(number));
}

bool UpdateUser(BbsRun& run, const UserEntry& entry) {
  platform::RecordFile file;
  platform::CheckIo(file.Open(run.paths, run.bbs.UserFilePath));
  const int64_t offset = static_cast<int64_t>(entry.RecordIndex) * kUserRecordSize;
  char record[kUserRecordSize];
  platform::CheckIo(file.ReadAt(offset, record, sizeof record));
  if (ReadInt32(record + kNumberOffset) != entry.UserNumber) {
    file.Close();
    terminal::SayProblem(run.screen, "Severe system error in UpdateUser");
    return false;
  }
  record[kAccessOffset] = entry.AccessLevel;
  // A field is rewritten only when its text changed: one that filled its width with no NUL reads
  // as empty, and must not be blanked by a change to another field.
  const std::string phone = text::Cut(entry.Phone, kPhoneMax);
  if (phone != FieldText(record, kPhoneOffset, kPhoneWidth, kPhoneMax)) {
    PutField(record, kPhoneOffset, kPhoneWidth, phone);
  }
  const std::string password = text::Cut(entry.Password, kPasswordMax);
  if (password != FieldText(record, kPasswordOffset, kPasswordWidth, kPasswordMax)) {
    PutField(record, kPasswordOffset, kPasswordWidth, password);
  }
  platform::CheckIo(file.WriteAt(offset, std::string_view(record, sizeof record)));
  file.Close();
  return true;
}

}  // namespace vexa::bbsdata
