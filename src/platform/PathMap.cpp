// BBS paths onto host paths: drive letters become directories, backslashes separators, and an
// element that is not found as written is looked up ignoring case, as DOS would find it.
#include <filesystem>

#include "platform/DosNames.h"
#include "platform/PathHost.h"
#include "platform/PathMap.h"

namespace vexa::platform {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The host path of the elements as written, after root (which ends in a separator, or is empty):
// the separators made single slashes, a final one kept, as the walk below builds it when every
// element is found as written. Empty when there is no element or one is "." or "..".
std::string JoinElements(const std::string& root, std::string_view elements) {
  std::string host = root;
  size_t pos = 0;
  bool first = true;
  while (pos < elements.size()) {
    while (pos < elements.size() && IsSeparator(elements[pos])) ++pos;
    if (pos >= elements.size()) break;
    size_t end = pos;
    while (end < elements.size() && !IsSeparator(elements[end])) ++end;
    const std::string_view element = elements.substr(pos, end - pos);
    if (element == "." || element == "..") return {};
    if (!first && host.back() != '/') host += '/';
    first = false;
    host += element;
    pos = end;
  }
  if (first) return {};
  if (IsSeparator(elements.back()) && host.back() != '/') host += '/';
  return host;
}

}  // namespace

PathMap::PathMap(const std::vector<std::string>& environment) : environment_(environment) {}

std::string PathMap::DriveVariable(char letter) const {
  const std::string name = std::string("VEXA_DRIVE_") + UpperAscii(letter) + "=";
  for (const std::string& entry : environment_) {
    if (entry.compare(0, name.size(), name) == 0 && entry.size() > name.size()) {
      return entry.substr(name.size());
    }
  }
  return {};
}

std::string PathMap::DriveRoot(char letter) const {
  const std::string root = DriveVariable(letter);
  return root.empty() ? UnmappedDriveRoot(UpperAscii(letter)) : root;
}

char PathMap::DriveOf(std::string_view bbsPath) const {
  if (bbsPath.size() >= 2 && IsLetter(bbsPath[0]) && bbsPath[1] == ':')
    return UpperAscii(bbsPath[0]);
  if (bbsPath.empty() || bbsPath[0] != '\\') return 0;
  const std::string name = "VEXA_DRIVE=";
  for (const std::string& entry : environment_) {
    if (entry.compare(0, name.size(), name) == 0 && entry.size() > name.size() &&
        IsLetter(entry[name.size()])) {
      return UpperAscii(entry[name.size()]);
    }
  }
  return 'C';
}

bool PathMap::DriveMapped(char letter) const {
  return !DriveVariable(letter).empty();
}

std::string PathMap::Resolve(std::string_view bbsPath) const {
  // Split off the root: a drive letter, a backslash on the current drive, a native root, or
  // nothing (relative to the working directory).
  std::string host;
  size_t pos = 0;
  if (const char drive = DriveOf(bbsPath); drive != 0) {
    host = DriveRoot(drive);
    if (bbsPath[0] != '\\') pos = 2;  // past "X:"
  } else if (!bbsPath.empty() && bbsPath[0] == '/') {
    host = "/";
  }
  if (!host.empty() && host.back() != '/') host += '/';

  // Most paths name what is there, spelt as it is: then one look at the whole path will do.
  if (std::string whole = JoinElements(host, bbsPath.substr(pos)); !whole.empty()) {
    if (HostEntryExists(whole)) return whole;
  }

  // Walk the elements; once one is missing, the rest cannot be found either.
  bool searching = true;
  bool first = true;
  while (pos < bbsPath.size()) {
    while (pos < bbsPath.size() && IsSeparator(bbsPath[pos])) ++pos;
    if (pos >= bbsPath.size()) break;
    size_t end = pos;
    while (end < bbsPath.size() && !IsSeparator(bbsPath[end])) ++end;
    std::string element(bbsPath.substr(pos, end - pos));
    pos = end;

    if (!first && host.back() != '/') host += '/';
    first = false;
    if (searching && element != "." && element != "..") {
      if (!HostEntryExists(host + element)) {
        std::string directory = host;
        if (directory.size() > 1 && directory.back() == '/') directory.pop_back();
        element = MatchIgnoringCase(directory, element);
        if (!HostEntryExists(host + element)) searching = false;
      }
    }
    host += element;
  }
  // A path that names a directory with a final separator keeps it.
  if (!bbsPath.empty() && IsSeparator(bbsPath.back()) && !host.empty() && host.back() != '/') {
    host += '/';
  }
  return host;
}

std::string PathMap::ResolveWhole(std::string_view bbsPath) const {
  const std::string host = Resolve(bbsPath);
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(host, error);
  return error ? host : whole.lexically_normal().string();
}

}  // namespace vexa::platform
