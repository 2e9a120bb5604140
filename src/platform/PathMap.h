// Maps the paths the BBS names (DOS or native) onto host paths.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexa::platform {

// Maps BBS paths onto the host. A backslash separates directories; X: is the directory named by
// VEXA_DRIVE_X ("/" when unset); a path that starts with a backslash is on the drive named by
// VEXA_DRIVE (C when unset); a name not found as written is matched ignoring case.
class PathMap {
 public:
  PathMap() = default;
  explicit PathMap(const std::vector<std::string>& environment);
  std::string Resolve(std::string_view bbsPath) const;
  // Resolve, with a relative result taken from the current directory and made whole: the path
  // the sysop is shown, so a run started in another directory says where it looked.
  std::string ResolveWhole(std::string_view bbsPath) const;
  // The drive a DOS path is on (upper case), or 0 for a native or relative path.
  char DriveOf(std::string_view bbsPath) const;
  // Whether VEXA_DRIVE_<letter> names a directory (else the drive is the host's root).
  bool DriveMapped(char letter) const;

 private:
  std::string DriveRoot(char letter) const;
  std::string DriveVariable(char letter) const;  // empty when unset
  std::vector<std::string> environment_;
};

}  // namespace vexa::platform
