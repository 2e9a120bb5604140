/*
 * Brings names, attributes and times into the forms a DOS file search compares. A pattern and a
 * name each go through ExpandEightThree, and MatchesEightThree then compares the results position
 * by position. FileSearch steps through entries already found, and PathExists starts a search only
 * when the last part of the path has a wildcard.
 */
#include "platform/DosNames.h"

#include <algorithm>

#include "platform/FileSearch.h"
#include "platform/PathHost.h"

namespace vexa::platform {
namespace {

// The characters a DOS name may hold: none of a space, a control character or one DOS keeps
// for itself.
struct NameCharacters {
  bool valid[256] = {};
  constexpr NameCharacters() {
    // Bytes from 128 up stay valid. The dot is struck out below because FitsEightThree splits at
    // the first one: in A.B.C the extension B.C is short enough, but its dot gets it refused.
    for (int c = 33; c < 256; ++c) valid[c] = c != 127;
    for (char c : std::string_view("\"*+,/:;<=>?[\\]|."))
      valid[static_cast<unsigned char>(c)] = false;
  }
};
constexpr NameCharacters kNameCharacters;

}  // namespace

char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperText(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperAscii(c);
  return result;
}

bool HasWildcards(std::string_view name) {
  return name.find_first_of("*?") != name.npos;
}

bool FitsEightThree(std::string_view name) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == name.npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != name.npos && (extension.empty() || extension.size() > 3)) return false;
  auto valid = [](char c) { return kNameCharacters.valid[static_cast<unsigned char>(c)]; };
  for (char c : base) {
    if (!valid(c)) return false;
  }
  for (char c : extension) {
    if (!valid(c)) return false;
  }
  return true;
}

std::string ExpandEightThree(std::string_view name, bool pattern) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == name.npos ? std::string_view() : name.substr(dot + 1);
  auto part = [pattern](std::string_view text, size_t width) {
    std::string out;
    for (char c : text) {
      if (out.size() >= width) break;
      if (pattern && c == '*') {
        out.append(width - out.size(), '?');
        break;
      }
      out += UpperAscii(c);
    }
    out.append(width - out.size(), ' ');
    return out;
  };
  return part(base, 8) + part(extension, 3);
}

bool MatchesEightThree(const std::string& pattern11, const std::string& name11) {
  // Both strings must hold eleven characters. A question mark also matches the padding spaces, so
  // A* finds plain A.
  for (size_t i = 0; i < 11; ++i) {
    if (pattern11[i] != '?' && pattern11[i] != name11[i]) return false;
  }
  return true;
}

bool AttributesAllowed(uint8_t attributes, uint8_t mask) {
  // Only these four bits can keep an entry out, and each one it has must be in the mask: a hidden
  // directory needs both.
  const uint8_t special = kAttrHidden | kAttrSystem | kAttrDirectory | kAttrVolume;
  return (attributes & special & ~mask) == 0;
}

uint32_t PackDosFields(int year, int month, int day, int hour, int minute, int second) {
  if (year < 1980) {
    year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  } else if (year > 2107) {
    year = 2107, month = 12, day = 31, hour = 23, minute = 59, second = 58;
  }
  // Only the year is held in range; a month, day or hour too large would spill into the next
  // field. 15 March 2024 gives 44, 3 and 15, packed as 0x586F.
  const uint32_t date = (static_cast<uint32_t>(year - 1980) << 9) |
                        (static_cast<uint32_t>(month) << 5) | static_cast<uint32_t>(day);
  // Seconds are kept in twos, and a leap second of 60 counts as 59, stored as 29.
  const uint32_t time = (static_cast<uint32_t>(hour) << 11) | (static_cast<uint32_t>(minute) << 5) |
                        static_cast<uint32_t>(std::min(second, 59) / 2);
  return (date << 16) | time;
}

// The entries a host's search found, walked the same way on every host.
const FoundFile& FileSearch::Current() const {
  static const FoundFile kNone;
  return index_ < found_.size() ? found_[index_] : kNone;
}

bool FileSearch::Next() {
  // The index stops at the end of the list, so further calls keep returning false and Current
  // gives its blank entry.
  if (index_ < found_.size()) ++index_;
  return index_ < found_.size();
}

bool PathExists(const PathMap& paths, std::string_view bbsPath) {
  const size_t cut = bbsPath.find_last_of("\\/:");
  const std::string_view name = cut == bbsPath.npos ? bbsPath : bbsPath.substr(cut + 1);
  if (HasWildcards(name)) {
    FileSearch search;
    return search.First(paths, bbsPath, kAttrAny);
  }
  return !bbsPath.empty() && HostPathExists(paths.Resolve(bbsPath));
}

}  // namespace vexa::platform
