// The POSIX file system under PathMap: names keep their case, so an element is looked up in its
// directory ignoring case when it is not there as written.
#include "platform/PathHost.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace vexa::platform {

bool HostEntryExists(const std::string& hostPath) {
  struct stat info;
  return lstat(hostPath.c_str(), &info) == 0;
}

std::string MatchIgnoringCase(const std::string& directory, const std::string& element) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return element;
  std::string found = element;
  while (dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, element.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

std::string UnmappedDriveRoot(char) {
  return "/";
}

}  // namespace vexa::platform
