// File input and output on the host: shared reads, record updates in place, the buffered line
// reader, appends, atomic replacement, delete and rename. Failures come back as DOS-style codes.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/Files.h"

namespace vexa::platform {
namespace {

IoError Failure(int code, std::string_view path, std::string reason) {
  return IoError{code, std::string(path), std::move(reason)};
}

std::string ParentOf(const std::string& hostPath) {
  const size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

// Like ErrorFromErrno, but a missing file in a missing directory is "path not found", as DOS
// tells the two apart.
IoError HostError(int error, std::string_view bbsPath, const std::string& hostPath, bool writing) {
  IoError result = ErrorFromErrno(error, bbsPath, writing);
  if (error == ENOENT) {
    struct stat info;
    const std::string parent = ParentOf(hostPath);
    if (stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) result.code = kPathNotFound;
  }
  return result;
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes all the bytes, going on after a short write; false with errno set when it fails.
bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Opens for reading only; a directory cannot be opened as a file.
int OpenForReading(const std::string& host, std::string_view bbsPath, IoError& error) {
  const int fd = OpenRetrying(host.c_str(), O_RDONLY);
  if (fd < 0) {
    error = HostError(errno, bbsPath, host, false);
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    error = ErrorFromErrno(EISDIR, bbsPath, false);
    return -1;
  }
  return fd;
}

const char kNotOpen[] = "file not open";

}  // namespace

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
      code = writing ? kWriteFault : kReadFault;
      break;
  }
  return Failure(code, path, std::strerror(error));
}

// --- SharedFile ---

SharedFile::~SharedFile() {
  Close();
}

IoError SharedFile::Open(const PathMap& paths, std::string_view bbsPath) {
  Close();
  path_ = std::string(bbsPath);
  IoError error;
  fd_ = OpenForReading(paths.Resolve(bbsPath), bbsPath, error);
  return error;
}

IoError SharedFile::Read(void* buffer, size_t size, size_t& got) {
  got = 0;
  if (fd_ < 0) return Failure(kReadFault, path_, kNotOpen);
  ssize_t n;
  do {
    n = read(fd_, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return ErrorFromErrno(errno, path_, false);
  got = static_cast<size_t>(n);
  return {};
}

IoError SharedFile::ReadAt(int64_t offset, void* buffer, size_t size, size_t& got) {
  got = 0;
  if (fd_ < 0) return Failure(kReadFault, path_, kNotOpen);
  char* out = static_cast<char*>(buffer);
  while (got < size) {
    const ssize_t n = pread(fd_, out + got, size - got, static_cast<off_t>(offset) + got);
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
  if (fd_ < 0) return Failure(kReadFault, path_, kNotOpen);
  if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    return ErrorFromErrno(errno, path_, false);
  }
  return {};
}

IoError SharedFile::Size(int64_t& size) {
  size = 0;
  if (fd_ < 0) return Failure(kReadFault, path_, kNotOpen);
  struct stat info;
  if (fstat(fd_, &info) != 0) return ErrorFromErrno(errno, path_, false);
  size = static_cast<int64_t>(info.st_size);
  return {};
}

void SharedFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

// --- RecordFile ---

RecordFile::~RecordFile() {
  Close();
}

IoError RecordFile::Open(const PathMap& paths, std::string_view bbsPath) {
  Close();
  path_ = std::string(bbsPath);
  const std::string host = paths.Resolve(bbsPath);
  fd_ = OpenRetrying(host.c_str(), O_RDWR);
  if (fd_ < 0) return HostError(errno, bbsPath, host, true);
  return {};
}

IoError RecordFile::ReadAt(int64_t offset, void* buffer, size_t size) {
  if (fd_ < 0) return Failure(kReadFault, path_, kNotOpen);
  char* out = static_cast<char*>(buffer);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = pread(fd_, out + got, size - got, static_cast<off_t>(offset) + got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno, path_, false);
    }
    if (n == 0) return Failure(kReadFault, path_, "record cut short by the end of the file");
    got += static_cast<size_t>(n);
  }
  return {};
}

IoError RecordFile::WriteAt(int64_t offset, std::string_view bytes) {
  if (fd_ < 0) return Failure(kWriteFault, path_, kNotOpen);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset) + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno, path_, true);
    }
    if (n == 0) return ErrorFromErrno(ENOSPC, path_, true);
    done += static_cast<size_t>(n);
  }
  return {};
}

void RecordFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

// --- TextReader ---

IoError TextReader::Open(const PathMap& paths, std::string_view bbsPath) {
  start_ = end_ = 0;
  eof_ = error_ = false;
  lastError_ = {};
  return file_.Open(paths, bbsPath);
}

IoError TextReader::Seek(int64_t offset) {
  start_ = end_ = 0;
  eof_ = error_ = false;
  lastError_ = {};
  return file_.Seek(offset);
}

// Refills the empty buffer; a Ctrl-Z in what was read ends the file there.
IoError TextReader::Fill() {
  start_ = end_ = 0;
  if (eof_) return {};
  size_t got = 0;
  IoError error = file_.Read(buffer_.data(), buffer_.size(), got);
  if (error) {
    error_ = true;
    lastError_ = error;
    return error;
  }
  if (got == 0) {
    eof_ = true;
    return {};
  }
  const void* ctrlZ = std::memchr(buffer_.data(), 26, got);
  if (ctrlZ != nullptr) {
    got = static_cast<size_t>(static_cast<const char*>(ctrlZ) - buffer_.data());
    eof_ = true;
  }
  end_ = got;
  return {};
}

bool TextReader::AtEnd() {
  if (error_) return false;  // the next ReadLine reports the failure
  while (start_ == end_ && !eof_) {
    if (Fill()) return false;
  }
  return start_ == end_ && eof_;
}

IoError TextReader::ReadLine(std::string& line, size_t maxLength) {
  line.clear();
  if (error_) {
    // Reported once; the reader then stands at its end, so a loop over it always stops.
    error_ = false;
    eof_ = true;
    start_ = end_ = 0;
    return lastError_;
  }
  for (;;) {
    if (start_ == end_) {
      if (eof_) return {};
      if (Fill()) return ReadLine(line, maxLength);
      continue;
    }
    const char* begin = buffer_.data() + start_;
    const char* stop = begin;
    const char* limit = buffer_.data() + end_;
    while (stop < limit && *stop != '\r' && *stop != '\n') ++stop;
    const size_t length = static_cast<size_t>(stop - begin);
    if (line.size() < maxLength) line.append(begin, std::min(length, maxLength - line.size()));
    start_ += length;
    if (stop == limit) continue;  // the line goes on in the next block
    ++start_;
    if (*stop == '\r') {
      // A CR may be followed by its LF at the start of the next block.
      if (start_ == end_ && !eof_) Fill();  // a failure here is reported by the next call
      if (start_ < end_ && buffer_[start_] == '\n') ++start_;
    }
    return {};
  }
}

// --- Whole-file operations ---

IoError AppendToFile(const PathMap& paths, std::string_view bbsPath, std::string_view bytes) {
  const std::string host = paths.Resolve(bbsPath);
  const int fd = OpenRetrying(host.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666);
  if (fd < 0) return HostError(errno, bbsPath, host, true);
  IoError result;
  if (!WriteAll(fd, bytes)) result = ErrorFromErrno(errno, bbsPath, true);
  if (close(fd) != 0 && !result) result = ErrorFromErrno(errno, bbsPath, true);
  return result;
}

IoError ReplaceFile(const PathMap& paths, std::string_view bbsPath, std::string_view bytes) {
  std::string host = paths.Resolve(bbsPath);
  // A link is followed: the file it names is the one replaced, and the link stays.
  if (char* target = realpath(host.c_str(), nullptr)) {
    host = target;
    free(target);
  }
  struct stat old;
  const bool oldExists = stat(host.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  // A file without any write permission is read-only, as DOS's attribute: not replaced.
  if (oldExists && (old.st_mode & 0222) == 0) return ErrorFromErrno(EACCES, bbsPath, true);

  // A name of this process's own, so two nodes rewriting the same file cannot mix their bytes.
  const std::string temporary = host + ".tmp." + std::to_string(getpid());
  const int fd = OpenRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    IoError error = HostError(errno, bbsPath, host, true);
    error.reason +=
        " (creating " + temporary.substr(temporary.find_last_of('/') + 1) + " beside it)";
    return error;
  }
  // The new file keeps the permissions and, where the host allows it, the owner of the old one,
  // so a run by another user does not lock the BBS out of its own file.
  if (oldExists) {
    (void)fchown(fd, old.st_uid, old.st_gid);
    (void)fchmod(fd, old.st_mode & 07777);
  }
  IoError result;
  if (!WriteAll(fd, bytes) || fsync(fd) != 0) result = ErrorFromErrno(errno, bbsPath, true);
  if (close(fd) != 0 && !result) result = ErrorFromErrno(errno, bbsPath, true);
  if (!result && rename(temporary.c_str(), host.c_str()) != 0) {
    result = ErrorFromErrno(errno, bbsPath, true);
  }
  if (result) {
    unlink(temporary.c_str());
    return result;
  }
  // Make the rename itself last across a power cut.
  const int dirFd = OpenRetrying(ParentOf(host).c_str(), O_RDONLY | O_DIRECTORY);
  if (dirFd >= 0) {
    (void)fsync(dirFd);
    close(dirFd);
  }
  return {};
}

IoError CreateNewFile(const PathMap& paths, std::string_view bbsPath, std::string_view bytes) {
  const std::string host = paths.Resolve(bbsPath);
  const int fd = OpenRetrying(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  if (fd < 0) return HostError(errno, bbsPath, host, true);
  IoError result;
  if (!WriteAll(fd, bytes) || fsync(fd) != 0) result = ErrorFromErrno(errno, bbsPath, true);
  if (close(fd) != 0 && !result) result = ErrorFromErrno(errno, bbsPath, true);
  if (result) unlink(host.c_str());
  return result;
}

IoError DeleteFile(const PathMap& paths, std::string_view bbsPath) {
  const std::string host = paths.Resolve(bbsPath);
  if (unlink(host.c_str()) != 0) return HostError(errno, bbsPath, host, true);
  return {};
}

IoError RenameFile(const PathMap& paths, std::string_view fromPath, std::string_view toPath) {
  const std::string from = paths.Resolve(fromPath);
  const std::string to = paths.Resolve(toPath);
  // DOS will not rename onto a name that exists; the host would replace it silently.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return HostError(errno, fromPath, from, true);
  struct stat info;
  if (lstat(to.c_str(), &info) == 0) return ErrorFromErrno(EEXIST, toPath, true);
  if (rename(from.c_str(), to.c_str()) != 0) return HostError(errno, fromPath, from, true);
  return {};
}

}  // namespace vexa::platform
