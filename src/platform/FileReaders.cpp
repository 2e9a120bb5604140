// Reading files on the host: the shared read-only file and the buffered line reader.
#include "platform/FileReaders.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/HostFiles.h"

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

// --- TextReader ---

constexpr char kCtrlZ = 26;

IoError TextReader::Open(const PathMap& paths, std::string_view bbsPath, CtrlZ ctrlZ) {
  start_ = end_ = 0;
  eof_ = error_ = false;
  lastError_ = {};
  ctrlZ_ = ctrlZ;
  position_ = 0;
  limit_ = -1;
  if (IoError error = file_.Open(paths, bbsPath)) return error;
  if (ctrlZ_ == CtrlZ::kEndsTextOnlyAtTheEnd) {
    // Only a Ctrl-Z that is the file's last byte ends the text, one byte before the end.
    int64_t size = 0;
    if (IoError error = file_.Size(size)) return error;
    char last = 0;
    size_t got = 0;
    if (size > 0) {
      if (IoError error = file_.ReadAt(size - 1, &last, 1, got)) return error;
    }
    if (got == 1 && last == kCtrlZ) limit_ = size - 1;
  }
  return {};
}

IoError TextReader::Seek(int64_t offset) {
  start_ = end_ = 0;
  eof_ = error_ = false;
  lastError_ = {};
  position_ = offset;
  return file_.Seek(offset);
}

// Refills the empty buffer. Under the DOS rule a Ctrl-Z in what was read ends the file there;
// under the other, the text ends at the limit a final Ctrl-Z set.
IoError TextReader::Fill() {
  start_ = end_ = 0;
  if (eof_) return {};
  size_t wanted = buffer_.size();
  if (limit_ >= 0) {
    const int64_t left = std::max<int64_t>(limit_ - position_, 0);
    wanted = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(wanted)));
    if (wanted == 0) {
      eof_ = true;
      return {};
    }
  }
  size_t got = 0;
  IoError error = file_.Read(buffer_.data(), wanted, got);
  if (error) {
    error_ = true;
    lastError_ = error;
    return error;
  }
  position_ += static_cast<int64_t>(got);
  if (got == 0) {
    eof_ = true;
    return {};
  }
  if (copy_ != nullptr) copy_->append(buffer_.data(), got);
  if (ctrlZ_ == CtrlZ::kEndsText) {
    const void* ctrlZ = std::memchr(buffer_.data(), kCtrlZ, got);
    if (ctrlZ != nullptr) {
      got = static_cast<size_t>(static_cast<const char*>(ctrlZ) - buffer_.data());
      eof_ = true;
    }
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

}  // namespace vexa::platform
