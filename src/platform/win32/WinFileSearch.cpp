// DOS file search on Windows: FindFirstFileW lists the directory with each name's size, time and
// attributes, and the names are matched as DOS matches 8.3 names and shown upper case.
#include <windows.h>

#include <algorithm>
#include <ctime>

#include "platform/DosNames.h"
#include "platform/FileSearch.h"
#include "platform/PathHost.h"
#include "platform/win32/WinText.h"

namespace vexa::platform {
namespace {

// The file system keeps UTC, so the time is made local before it is packed; one that cannot be
// converted becomes 1 January 1980, the earliest date a DOS stamp holds.
uint32_t PackFileTime(const FILETIME& written) {
  FILETIME local;
  SYSTEMTIME fields;
  if (!FileTimeToLocalFileTime(&written, &local) || !FileTimeToSystemTime(&local, &fields)) {
    return PackDosFields(1980, 1, 1, 0, 0, 0);
  }
  return PackDosFields(fields.wYear, fields.wMonth, fields.wDay, fields.wHour, fields.wMinute,
                       fields.wSecond);
}

// Builds the entry from what the search says of a file.
FoundFile Describe(const WIN32_FIND_DATAW& entry, std::string_view name) {
  FoundFile found;
  found.name = UpperText(name);
  found.packedTime = PackFileTime(entry.ftLastWriteTime);
  if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    found.attributes = kAttrDirectory;
  } else {
    // The high half is widened before the shift, or its bits would be lost: high 1 and low 0 give
    // 4294967296.
    found.size = (static_cast<int64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    found.attributes = kAttrArchive;
  }
  if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY) found.attributes |= kAttrReadOnly;
  if (entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) found.attributes |= kAttrHidden;
  if (entry.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) found.attributes |= kAttrSystem;
  return found;
}

// Every entry of the search, "." and ".." left out.
template <typename Each>
void ListEntries(const std::string& hostPattern, const Each& each) {
  WIN32_FIND_DATAW entry;
  // FindExInfoBasic leaves the alternate short name unfilled, so a file is known here by its long
  // name alone.
  HANDLE search = FindFirstFileExW(WidePath(hostPattern).c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = Narrow(entry.cFileName);
    if (name != "." && name != "..") each(entry, name);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

}  // namespace

// Local time, as in PackFileTime, with the same 1980 stamp when localtime_s refuses the value, as
// it does a negative one.
uint32_t PackDosTime(int64_t unixSeconds) {
  const time_t seconds = static_cast<time_t>(unixSeconds);
  struct tm local {};
  if (localtime_s(&local, &seconds) != 0) return PackDosFields(1980, 1, 1, 0, 0, 0);
  return PackDosFields(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min, local.tm_sec);
}

// Takes the whole listing into found_ and rewinds index_, dropping the results of an earlier
// search. A pattern that ends in a separator names nothing and finds nothing.
bool FileSearch::First(const PathMap& paths, std::string_view pattern, uint8_t attributeMask) {
  found_.clear();
  index_ = 0;
  // A colon ends the directory part too: C:*.TXT splits into C: and *.TXT.
  const size_t cut = pattern.find_last_of("\\/:");
  const std::string_view directory =
      cut == pattern.npos ? std::string_view() : pattern.substr(0, cut + 1);
  const std::string_view name = cut == pattern.npos ? pattern : pattern.substr(cut + 1);
  if (name.empty()) return false;

  if (!HasWildcards(name)) {
    // One named entry: the host is asked for it directly.
    ListEntries(paths.Resolve(pattern), [&](const WIN32_FIND_DATAW& entry, const std::string&) {
      // Shown under the name asked for, not the host's spelling, and without the 8.3 test that the
      // wildcard listing makes.
      FoundFile found = Describe(entry, name);
      if (found_.empty() && AttributesAllowed(found.attributes, attributeMask)) {
        found_.push_back(std::move(found));
      }
    });
    return !found_.empty();
  }

  std::string hostDirectory = directory.empty() ? std::string(".") : paths.Resolve(directory);
  // Left empty, the path would become "/" below and the root would be listed instead of the
  // current directory.
  if (hostDirectory.empty()) hostDirectory.push_back('.');
  if (hostDirectory.back() != '/' && hostDirectory.back() != '\\') hostDirectory += '/';
  const std::string pattern11 = ExpandEightThree(name, true);
  // Eleven question marks, eight for the name and three for the extension, accept whatever fits
  // 8.3, so the comparison is skipped for each entry.
  const bool everyName = pattern11 == std::string(11, '?');
  // The host is asked for everything and the matching is done here, as Windows' own wildcard rules
  // are not those of DOS.
  ListEntries(hostDirectory + "*",
              [&](const WIN32_FIND_DATAW& entry, const std::string& entryName) {
                if (!FitsEightThree(entryName)) return;
                if (!everyName && !MatchesEightThree(pattern11, ExpandEightThree(entryName, false)))
                  return;
                FoundFile found = Describe(entry, entryName);
                if (AttributesAllowed(found.attributes, attributeMask))
                  found_.push_back(std::move(found));
              });
  // The same listing as on every other host: names in order.
  std::stable_sort(found_.begin(), found_.end(),
                   [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
  return !found_.empty();
}

// True for a directory as well as a file; an entry whose attributes cannot be read counts as
// absent.
bool HostPathExists(const std::string& hostPath) {
  return GetFileAttributesW(WidePath(hostPath).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace vexa::platform
