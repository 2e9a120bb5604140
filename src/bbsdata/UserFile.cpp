// USER.CTL: loaded once into UserList (reverse file order) in blocks of 64 records, searched by
// name and number, and changed callers written back one 176-byte record at a time.
#include "bbsdata/UserFile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bbsdata/BbsRun.h"
#include "platform/FileReaders.h"
#include "platform/FileWrites.h"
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

// The name of a caller by the number the name index keeps.
struct NameOf {
  const UserData& users;
  std::string_view operator()(uint32_t number) const {
    const uint32_t start = number == 0 ? 0 : users.NameEnds[number - 1];
    return std::string_view(users.NameBytes).substr(start, users.NameEnds[number] - start);
  }
};

// The entry of the name (cut as the list holds names), or none.
UserEntry* FoundByName(const UserData& users, std::string_view name) {
  const int64_t found = users.ByName.Find(name.substr(0, kNameMax), NameOf{users});
  return found < 0 ? nullptr : users.Loaded[static_cast<size_t>(found)];
}

}  // namespace

std::string_view FixedView(std::string_view field) {
  const size_t end = field.find('\0');
  return end == std::string_view::npos ? std::string_view() : field.substr(0, end);
}

std::string FixedToText(std::string_view field) {
  return std::string(FixedView(field));
}

void ReadUserFile(BbsRun& run) {
  UserData& users = run.users;
  if (users.UserFileLoaded) return;
  users.UserList.clear();
  users.ByName.Clear();
  users.Loaded.clear();
  users.NameBytes.clear();
  users.NameEnds.clear();
  users.ByNumber.clear();

  platform::SharedFile file;
  platform::CheckIo(file.Open(run.paths, run.bbs.UserFilePath));
  int64_t fileSize = 0;
  platform::CheckIo(file.Size(fileSize));
  // Room for the callers the size tells of, though never more than a real board has: a file of
  // holes must not make room it never fills.
  const auto expected =
      static_cast<size_t>(std::clamp<int64_t>(fileSize / kUserRecordSize, 0, int64_t{1} << 18));
  users.ByName = text::NameIndex(expected);
  users.ByNumber.reserve(expected);
  users.Loaded.reserve(expected);
  // Read 64 blocks at a time, taken one block after the other as if read so.
  const size_t blockSize = static_cast<size_t>(kUserRecordSize) * kUserBlockRecords;
  std::vector<char> chunk(blockSize * 64);
  size_t chunkUsed = 0, chunkFilled = 0;
  int32_t base = 0;
  int64_t position = 0;
  for (;;) {
    // The indicator turns once for each block there is to read: none for an empty file, and
    // no extra turn after the last full block of a file of exactly 64, 128, ... records.
    int64_t size = 0;
    platform::CheckIo(file.Size(size));
    if (position >= size) break;
    terminal::ShowWorking(run.screen, "Reading USER file", run.options.whyQuery);
    if (chunkUsed == chunkFilled) {
      chunkFilled = ReadBlock(file, chunk.data(), chunk.size());
      chunkUsed = 0;
    }
    const char* block = chunk.data() + chunkUsed;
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
      // costs no entry, so a file of holes cannot fill memory.
      if (std::memcmp(record, record + 1, kUserRecordSize - 1) == 0) continue;
      if (std::string_view(record + kNameOffset, kControlName.size()) == kControlName) continue;
      UserEntry entry;
      entry.Name = FieldView(record, kNameOffset, kNameWidth, kNameMax);
      entry.Location = FieldView(record, kLocationOffset, kLocationWidth, kLocationMax);
      entry.AccessLevel = record[kAccessOffset];
      entry.UserNumber = ReadInt32(record + kNumberOffset);
      entry.Phone = FieldView(record, kPhoneOffset, kPhoneWidth, kPhoneMax);
      entry.Password = FieldView(record, kPasswordOffset, kPasswordWidth, kPasswordMax);
      entry.RecordIndex = base + static_cast<int32_t>(i);
      users.UserList.push_front(std::move(entry));
      // A record later in the file comes earlier in the list, so it takes the name over.
      UserEntry* loaded = &users.UserList.front();
      users.Loaded.push_back(loaded);
      users.NameBytes += loaded->Name;
      users.NameEnds.push_back(static_cast<uint32_t>(users.NameBytes.size()));
      users.ByName.Add(loaded->Name, static_cast<uint32_t>(users.Loaded.size() - 1), true,
                       NameOf{users});
      users.ByNumber[loaded->UserNumber] = loaded;
    }
    if (got < blockSize) break;
    base += kUserBlockRecords;
  }
  file.Close();
  terminal::ClearWorking(run.screen);
  users.UserFileLoaded = true;
}

const UserEntry* FindUserByName(const UserData& users, std::string_view name) {
  return FoundByName(users, name);
}

UserEntry* FindUserByName(BbsRun& run, std::string_view name) {
  return FoundByName(run.users, name);
}

UserEntry* FindUserByNumber(BbsRun& run, int32_t number) {
  const auto found = run.users.ByNumber.find(number);
  return found == run.users.ByNumber.end() ? nullptr : found->second;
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
