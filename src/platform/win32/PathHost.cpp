// The Windows file system under PathMap: names ignore case already, and a drive letter no
// VEXA_DRIVE_X maps is the real drive.
#include "platform/PathHost.h"

#include "platform/win32/WinText.h"

namespace vexa::platform {

bool HostEntryExists(const std::string& hostPath) {
  return GetFileAttributesW(WidePath(hostPath).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string MatchIgnoringCase(const std::string&, const std::string& element) {
  return element;
}

std::string UnmappedDriveRoot(char letter) {
  return std::string(1, letter) + ":/";
}

}  // namespace vexa::platform
