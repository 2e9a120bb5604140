// USER.CTL records as the BBS writes them, for every test that needs a user file: 176 bytes,
// the fields at their offsets, NUL-padded. The bytes outside the fields hold a pattern, so a
// reader that looks in the wrong place, or a rewrite that touches them, shows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexa::testing {

// Where each field of a record stands (offset, width), as the BBS lays it out.
namespace user_ctl {
constexpr size_t kRecordSize = 176;
constexpr size_t kStatusAt = 0;  // 0: in use
constexpr size_t kNameAt = 1, kNameWidth = 31;
constexpr size_t kLocationAt = 71, kLocationWidth = 31;
constexpr size_t kPhoneAt = 102, kPhoneWidth = 11;
constexpr size_t kPasswordAt = 113, kPasswordWidth = 21;
constexpr size_t kLevelAt = 134;
constexpr size_t kNumberAt = 150;  // 32 bits, least significant byte first
}  // namespace user_ctl

struct UserFields {
  std::string name;
  std::string location = "Somewhere";
  std::string phone = "555 1234";
  std::string password = "SECRET";
  char level = 'B';
  int32_t number = 0;
  char status = 0;
};

// A fixed field of the given width: the text (cut to the width, so a full field has no NUL),
// then NUL bytes.
inline std::string Field(size_t width, const std::string& text) {
  std::string field(width, '\0');
  field.replace(0, std::min(text.size(), width), text.substr(0, width));
  return field;
}

inline std::string UserRecord(const UserFields& f) {
  using namespace user_ctl;
  std::string record(kRecordSize, '\0');
  for (size_t i = 0; i < kRecordSize; ++i) record[i] = static_cast<char>(0xA0 + i % 50);
  record[kStatusAt] = f.status;
  record.replace(kNameAt, kNameWidth, Field(kNameWidth, f.name));
  record.replace(kLocationAt, kLocationWidth, Field(kLocationWidth, f.location));
  record.replace(kPhoneAt, kPhoneWidth, Field(kPhoneWidth, f.phone));
  record.replace(kPasswordAt, kPasswordWidth, Field(kPasswordWidth, f.password));
  record[kLevelAt] = f.level;
  const auto n = static_cast<uint32_t>(f.number);
  for (size_t i = 0; i < 4; ++i) record[kNumberAt + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return record;
}

// A whole user file: the records in order.
inline std::string UserFile(const std::vector<UserFields>& users) {
  std::string file;
  for (const UserFields& f : users) file += UserRecord(f);
  return file;
}

}  // namespace vexa::testing
