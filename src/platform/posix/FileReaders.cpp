// Reading files on the host: the shared read-only file and the buffered line reader.
#include "platform/FileReaders.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/posix/HostFiles.h"

namespace vexa::platform {
namespace {

// Opens for reading only, without blocking (a fifo with no writer would hold open() for ever),
// and keeps the descriptor only for a regular file. The type is looked at before the open too,
// so a device is not even opened.
int OpenForReading(const std::string& host, std::string_view bbsPath, IoError& error) {
  struct stat info;
  if (stat(host.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    error = NotRegular(info, bbsPath);
    return -1;
  }
  const int fd = OpenRetrying(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = HostError(errno, bbsPath, host, false);
    return -1;
  }
  if (fstat(fd, &info) != 0) {
    error = ErrorFromErrno(errno, bbsPath, false);
    close(fd);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    error = NotRegular(info, bbsPath);
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// --- SharedFile ---

SharedFile::~SharedFile() {
  Close();
}

IoError SharedFile::Open(const PathMap& paths, std::string_view bbsPath) {
  Close();
  path_ = std::string(bbsPath);
  IoError error;
  handle_ = OpenForReading(paths.Resolve(bbsPath), bbsPath, error);
  return error;
}

IoError SharedFile::Read(void* buffer, size_t size, size_t& got) {
  got = 0;
  if (handle_ == kNoHandle) return Failure(kReadFault, path_, kNotOpen);
  ssize_t n;
  do {
    n = read(static_cast<int>(handle_), buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return ErrorFromErrno(errno, path_, false);
  got = static_cast<size_t>(n);
  return {};
}

IoError SharedFile::ReadAt(int64_t offset, void* buffer, size_t size, size_t& got) {
  got = 0;
  if (handle_ == kNoHandle) return Failure(kReadFault, path_, kNotOpen);
  char* out = static_cast<char*>(buffer);
  while (got < size) {
    const ssize_t n =
        pread(static_cast<int>(handle_), out + got, size - got, static_cast<off_t>(offset) + got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno, path_, false);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return {};
}

IoError SharedFile::Seek(int64_t offset) {
  if (handle_ == kNoHandle) return Failure(kReadFault, path_, kNotOpen);
  if (lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) {
    return ErrorFromErrno(errno, path_, false);
  }
  return {};
}

IoError SharedFile::Size(int64_t& size) {
  size = 0;
  if (handle_ == kNoHandle) return Failure(kReadFault, path_, kNotOpen);
  struct stat info;
  if (fstat(static_cast<int>(handle_), &info) != 0) return ErrorFromErrno(errno, path_, false);
  size = static_cast<int64_t>(info.st_size);
  return {};
}

void SharedFile::Close() {
  if (handle_ != kNoHandle) close(static_cast<int>(handle_));
  handle_ = kNoHandle;
}

}  // namespace vexa::platform
