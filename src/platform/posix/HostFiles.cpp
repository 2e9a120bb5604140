// What the host's file calls share: DOS codes for the host's errors, the parent and the name of a
// host path, and an open that is retried when a signal interrupts it.
#include "platform/posix/HostFiles.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

#include <cstring>

namespace vexa::platform {
namespace {

// Turns failed host calls into IoError values. ErrorFromErrno picks a DOS code and takes the
// reason from strerror, HostError refines its answer by looking at the parent directory, and
// Failure puts the parts together. Errors carry the BBS path; the host path serves only for the
// lookup.
const char kNotRegular[] = "not a regular file";

}  // namespace

IoError Failure(int code, std::string_view path, std::string reason) {
  return IoError{code, std::string(path), std::move(reason)};
}

std::string ParentOf(const std::string& hostPath) {
  const size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // "/etc" has its only slash at 0, where substr would give an empty string.
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

IoError HostError(int error, std::string_view bbsPath, const std::string& hostPath, bool writing) {
  IoError result = ErrorFromErrno(error, bbsPath, writing);
  if (error == ENOENT) {
    struct stat info;
    const std::string parent = ParentOf(hostPath);
    // With no directory /a/b, ENOENT on /a/b/c becomes kPathNotFound; the reason text stays
    // ENOENT's.
    if (stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) result.code = kPathNotFound;
  }
  return result;
}

int OpenRetrying(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor out of programs started by exec.
    fd = open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

IoError NotRegular(const struct stat& info, std::string_view bbsPath) {
  if (S_ISDIR(info.st_mode)) return ErrorFromErrno(EISDIR, bbsPath, false);
  return Failure(kAccessDenied, bbsPath, kNotRegular);
}

std::string NameOf(const std::string& hostPath) {
  // Without a slash, npos + 1 wraps to 0 and the whole name is returned.
  return hostPath.substr(hostPath.find_last_of('/') + 1);
}

IoError ErrorFromErrno(int error, std::string_view path, bool writing) {
  int code;
  switch (error) {
    case ENOENT:
      code = kFileNotFound;
      break;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      code = kPathNotFound;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
      code = kAccessDenied;
      break;
    default:
      // Only here does the direction count: ENOSPC while writing gives kWriteFault.
      code = writing ? kWriteFault : kReadFault;
      break;
  }
  return Failure(code, path, std::strerror(error));
}

}  // namespace vexa::platform
