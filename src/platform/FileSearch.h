// File search with DOS names, attributes and packed times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IoError.h"
#include "platform/PathMap.h"

namespace vexa::platform {

// DOS file attributes and the mask used to ask for anything at all.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
constexpr uint8_t kAttrAny = 0x3F;

// One entry found by a file search: name as DOS shows it (upper case, 8.3), size, the packed DOS
// date (high word) and time (low word), attributes.
struct FoundFile {
  std::string name;
  int64_t size = 0;
  uint32_t packedTime = 0;
  uint8_t attributes = 0;
};

// Packs a host time into DOS date and time words (date in the high word).
uint32_t PackDosTime(int64_t unixSeconds);

// Find first / find next over a path whose last element may hold the wildcards * and ?.
// Plain files match every mask; directories need kAttrDirectory in the mask. Names that do not
// fit 8.3 are not shown by a wildcard search; a name without wildcards is looked up directly.
// Entries come in name order (host directories keep none of their own).
class FileSearch {
 public:
  bool First(const PathMap& paths, std::string_view pattern, uint8_t attributeMask);
  bool Next();
  // The entry found; an empty one when the search found nothing or has run past its end.
  const FoundFile& Current() const;
  // Why the last First found nothing when the directory is there but could not be listed (no
  // permission: code 5; a file or fifo where the directory should be: code 5; a read error:
  // code 100). No failure for a directory that is not there, nor for a name without wildcards.
  const IoError& Failure() const { return failure_; }

 private:
  std::vector<FoundFile> found_;
  IoError failure_;
  size_t index_ = 0;
};

// True when a search for the path with every attribute finds anything (a directory counts).
bool PathExists(const PathMap& paths, std::string_view bbsPath);

}  // namespace vexa::platform
