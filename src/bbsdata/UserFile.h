// USER.CTL, the BBS's user file of 176-byte records, and SYSOP.BBS, which names the sysop.
// Each is loaded at most once per run.
#pragma once

#include <cstdint>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::bbsdata {
struct BbsRun;
}

namespace vexa::bbsdata {

constexpr int kUserRecordSize = 176;
constexpr int kUserBlockRecords = 64;

struct UserEntry {
  int32_t UserNumber = 0;
  int32_t RecordIndex = 0;
  std::string Name;      // at most 30
  std::string Location;  // at most 30
  std::string Phone;     // at most 10
  std::string Password;  // at most 20
  char AccessLevel = 0;
};

// Lookups into the entries by name and by number. Each gives the entry a walk of the list from
// its head would find first (the last record of that name or number in the file), so a lookup
// for every line of a large log does not walk the list: an open-addressed table of small slots
// for each, and the names kept side by side at a fixed stride, so a search by name touches a
// slot or two and the one name it compares with, all of it small enough to stay in the cache.
class UserIndex {
 public:
  // Indexes entries (in file order); a later entry takes a name or number over.
  void Build(const std::vector<UserEntry>& entries);
  // The number of the entry in file order, -1 when there is none. A name is compared whole.
  int64_t FindName(std::string_view name) const;
  int64_t FindNumber(int32_t number) const;
  void Clear() { *this = UserIndex(); }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;
  struct NumberSlot {
    int32_t number;
    uint32_t entry;  // kEmpty: a free slot
  };
  struct alignas(32) Name {
    char bytes[31];
    uint8_t length;
    std::string_view View() const { return std::string_view(bytes, length); }
  };
  std::vector<Name> names_;          // by entry
  std::vector<uint64_t> nameSlots_;  // the name's hash tag above, the entry below; ~0: free
  std::vector<NumberSlot> numberSlots_;
};

struct UserData {
  // The index points at the entries, so the whole moves but is never copied.
  UserData() = default;
  UserData(const UserData&) = delete;
  UserData& operator=(const UserData&) = delete;
  UserData(UserData&&) = default;
  UserData& operator=(UserData&&) = default;

  std::vector<UserEntry> Entries;  // file order; filled only by ReadUserFile
  // The list the BBS keeps, as a walk from its head meets the entries: reverse file order.
  auto UserList() const { return std::views::reverse(Entries); }
  bool UserFileLoaded = false;
  UserIndex Index;
  std::string SysopName;
  bool SysopNameLoaded = false;
};

// The text of a fixed field: the bytes before its first NUL (none: empty).
std::string_view FixedView(std::string_view field);
std::string FixedToText(std::string_view field);
void ReadUserFile(BbsRun& run);
UserEntry* FindUserByName(BbsRun& run, std::string_view name);
// The same in a list that is only read (a worker thread's look-up).
const UserEntry* FindUserByName(const UserData& users, std::string_view name);
UserEntry* FindUserByNumber(BbsRun& run, int32_t number);
// False (after "Severe system error in UpdateUser") when the record no longer belongs to the
// entry's user: nothing is written then.
bool UpdateUser(BbsRun& run, const UserEntry& entry);

}  // namespace vexa::bbsdata
