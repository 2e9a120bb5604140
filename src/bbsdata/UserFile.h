// USER.CTL, the BBS's user file of 176-byte records, and SYSOP.BBS, which names the sysop.
// Each is loaded at most once per run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PagesAhead.h"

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
// for each.
class UserIndex {
 public:
  // Makes room for the table of count entries before they are read, and gives its memory.
  void* Reserve(size_t count);
  size_t ReservedBytes() const;
  // Indexes entries (in file order); a later entry takes a name or number over.
  void Build(const std::vector<UserEntry>& entries);
  // The number of the entry in file order, -1 when there is none. A name is compared whole.
  int64_t FindName(std::string_view name) const;
  // The same with the name's hash (HashName) worked out already.
  int64_t FindName(std::string_view name, uint64_t hash) const;
  static uint64_t HashName(std::string_view name);
  // Numbers are indexed by the first look-up by number.
  int64_t FindNumber(int32_t number);
  // Starts fetching the memory a FindName of the name will look at, so work done meanwhile
  // hides the wait.
  void PrepareName(uint64_t hash) const;
  // Starts fetching the whole name table, a thread's look-ups by name then find it near.
  void PrepareNames() const;
  void Clear() { *this = UserIndex(); }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;
  struct NumberSlot {
    int32_t number;
    uint32_t entry;  // kEmpty: a free slot
  };
  // A name's slot holds the name itself (its first 27 bytes, the rest in the entry), so a
  // search by name touches its slot, or the next few beside it, and nothing else.
  static constexpr size_t kHeldName = 27;
  struct alignas(32) NameSlot {
    uint32_t entry = kEmpty;  // kEmpty: a free slot
    uint8_t length = 0;
    char bytes[kHeldName];
    bool Holds(std::string_view name, const UserEntry* entries) const;
  };
  const UserEntry* entries_ = nullptr;  // the entries' own memory, which moves with them
  size_t count_ = 0;
  std::vector<NameSlot> nameSlots_;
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
  struct ReverseList {
    const std::vector<UserEntry>& entries;
    auto begin() const { return entries.rbegin(); }
    auto end() const { return entries.rend(); }
  };
  ReverseList UserList() const { return {Entries}; }
  bool UserFileLoaded = false;
  UserIndex Index;
  std::string SysopName;
  bool SysopNameLoaded = false;
  // The helper that made the entries' pages ready while they loaded: told to stop once they are
  // loaded, and waited for only when the data goes.
  std::unique_ptr<platform::PagesAhead> EntryPages;
};

// The text of a fixed field: the bytes before its first NUL (none: empty).
std::string_view FixedView(std::string_view field);
std::string FixedToText(std::string_view field);
void ReadUserFile(BbsRun& run);
UserEntry* FindUserByName(BbsRun& run, std::string_view name);
// The same in a list that is only read (a worker thread's look-up).
const UserEntry* FindUserByName(const UserData& users, std::string_view name);
// A FindUserByName of the name is coming: its look-up starts fetching memory now. Gives the key
// that look-up can be made with.
uint64_t PrepareUserLookup(const UserData& users, std::string_view name);
// FindUserByName with the key PrepareUserLookup gave for the same name.
const UserEntry* FindUserByName(const UserData& users, std::string_view name, uint64_t key);
// Many FindUserByName calls are coming on this thread: all their look-ups start fetching now.
void PrepareUserLookups(const UserData& users);
UserEntry* FindUserByNumber(BbsRun& run, int32_t number);
// False (after "Severe system error in UpdateUser") when the record no longer belongs to the
// entry's user: nothing is written then.
bool UpdateUser(BbsRun& run, const UserEntry& entry);

}  // namespace vexa::bbsdata
