// USER.CTL, the BBS's user file of 176-byte records, and SYSOP.BBS, which names the sysop.
// Each is loaded at most once per run.
#pragma once

#include <cstdint>
#include <forward_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/NameIndex.h"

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

struct UserData {
  // The indexes point into the list, so the whole moves but is never copied.
  UserData() = default;
  UserData(const UserData&) = delete;
  UserData& operator=(const UserData&) = delete;
  UserData(UserData&&) = default;
  UserData& operator=(UserData&&) = default;

  std::forward_list<UserEntry> UserList;  // reverse file order; filled only by ReadUserFile
  bool UserFileLoaded = false;
  // Indexes into UserList built as it loads: each gives the entry a search of the list from its
  // head would find first, so lookups do not walk the whole list for every log line.
  text::NameIndex ByName;          // numbers in Loaded
  std::vector<UserEntry*> Loaded;  // in file order
  // The names of Loaded side by side (each ends where NameEnds says), so a search by name
  // compares with bytes that lie close together.
  std::string NameBytes;
  std::vector<uint32_t> NameEnds;
  std::unordered_map<int32_t, UserEntry*> ByNumber;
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
