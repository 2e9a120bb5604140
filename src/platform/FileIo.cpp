// File input and output on the host: shared reads, record updates in place, the buffered line
// reader, appends, atomic replacement, delete and rename. Failures come back as DOS-style codes.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Files.h"
#include "platform/SystemClock.h"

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
// `written` tells how many made it before the failure.
bool WriteAll(int fd, std::string_view bytes, size_t* written = nullptr) {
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
    if (written != nullptr) *written = done;
  }
  return true;
}

const char kNotRegular[] = "not a regular file";

// Refuses what is not a regular file: a directory with the host's own reason, anything else
// (fifo, device, socket) as not a regular file; both are access denied.
IoError NotRegular(const struct stat& info, std::string_view bbsPath) {
  if (S_ISDIR(info.st_mode)) return ErrorFromErrno(EISDIR, bbsPath, false);
  return Failure(kAccessDenied, bbsPath, kNotRegular);
}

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

constexpr int kMostLinks = 40;  // as the host's own limit on links followed in one path

// The file a path names, for writing, as the write rules see it.
struct WriteTarget {
  std::string host;     // the file itself, after the links at the end of the path
  bool exists = false;  // false: not there yet
  struct stat info {};  // of the file, when it exists
};

// Follows the symbolic links at the end of the path; every link must have the owner of the file
// it finally names, and a link to nothing is refused (creating its target would put a file of
// this user wherever the link's owner chose). Then, unless only the links are asked about: the
// file must be a regular one that the running user may write.
IoError FindWriteTarget(const std::string& host, std::string_view bbsPath, WriteTarget& target,
                        bool linksOnly) {
  std::string current = host;
  std::vector<uid_t> linkOwners;
  struct stat info;
  for (;;) {
    if (lstat(current.c_str(), &info) != 0) {
      if (errno == ENOENT && linkOwners.empty()) {
        target.host = current;
        target.exists = false;
        return {};
      }
      if (errno == ENOENT) {
        return Failure(kAccessDenied, bbsPath, "a symbolic link to a file that is not there");
      }
      return HostError(errno, bbsPath, current, true);
    }
    if (!S_ISLNK(info.st_mode)) break;
    if (linkOwners.size() >= static_cast<size_t>(kMostLinks)) {
      return ErrorFromErrno(ELOOP, bbsPath, true);
    }
    linkOwners.push_back(info.st_uid);
    std::vector<char> text(static_cast<size_t>(std::max<off_t>(info.st_size, 4096)) + 1);
    const ssize_t length = readlink(current.c_str(), text.data(), text.size());
    if (length < 0) return HostError(errno, bbsPath, current, true);
    if (static_cast<size_t>(length) >= text.size())
      return ErrorFromErrno(ENAMETOOLONG, bbsPath, true);
    const std::string named(text.data(), static_cast<size_t>(length));
    current = !named.empty() && named[0] == '/' ? named : ParentOf(current) + "/" + named;
  }
  for (const uid_t owner : linkOwners) {
    if (owner != info.st_uid) {
      return Failure(kAccessDenied, bbsPath,
                     "a symbolic link whose owner is not the owner of the file it names");
    }
  }
  target.host = current;
  target.exists = true;
  target.info = info;
  if (linksOnly) return {};
  if (!S_ISREG(info.st_mode)) return NotRegular(info, bbsPath);
  // No write permission at all is the DOS read-only attribute, which stops root as well.
  if ((info.st_mode & 0222) == 0) return ErrorFromErrno(EACCES, bbsPath, true);
  if (access(current.c_str(), W_OK) != 0) return ErrorFromErrno(errno, bbsPath, true);
  return {};
}

// Opens the file FindWriteTarget found, not following a link (one put there since would be
// refused), without blocking, and only when it is still a regular file, the same one when it
// existed.
int OpenWriteTarget(const WriteTarget& target, std::string_view bbsPath, int flags,
                    IoError& error) {
  const int fd =
      OpenRetrying(target.host.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) {
    const int reason = errno;
    error = reason == ELOOP ? Failure(kAccessDenied, bbsPath, "a symbolic link put in its place")
                            : HostError(reason, bbsPath, target.host, true);
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    error = ErrorFromErrno(errno, bbsPath, true);
  } else if (!S_ISREG(info.st_mode)) {
    error = NotRegular(info, bbsPath);
  } else if (target.exists &&
             (info.st_dev != target.info.st_dev || info.st_ino != target.info.st_ino)) {
    error = Failure(kAccessDenied, bbsPath, "replaced by another file while it was opened");
  }
  if (error) {
    close(fd);
    return -1;
  }
  return fd;
}

// Holds back the signals that end a run from a terminal or a kill (their handlers restore the
// terminal and end the process) while a temporary file exists; they take effect on destruction.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal :
         {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF}) {
      sigaddset(&held, signal);
    }
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

std::string NameOf(const std::string& hostPath) {
  return hostPath.substr(hostPath.find_last_of('/') + 1);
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
  WriteTarget target;
  if (IoError error = FindWriteTarget(paths.Resolve(bbsPath), bbsPath, target, false)) {
    return error;
  }
  if (!target.exists) return HostError(ENOENT, bbsPath, target.host, true);
  IoError error;
  fd_ = OpenWriteTarget(target, bbsPath, O_RDWR, error);
  return error;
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

// --- Whole-file operations ---

IoError CheckLinks(const PathMap& paths, std::string_view bbsPath) {
  WriteTarget target;
  return FindWriteTarget(paths.Resolve(bbsPath), bbsPath, target, true);
}

IoError AppendToFile(const PathMap& paths, std::string_view bbsPath, std::string_view bytes) {
  WriteTarget target;
  if (IoError error = FindWriteTarget(paths.Resolve(bbsPath), bbsPath, target, false)) {
    return error;
  }
  IoError result;
  const int fd = OpenWriteTarget(target, bbsPath, O_WRONLY | O_APPEND | O_CREAT, result);
  if (fd < 0) return result;
  size_t written = 0;
  if (!WriteAll(fd, bytes, &written)) {
    result = ErrorFromErrno(errno, bbsPath, true);
    // A disk that filled up part way leaves the start of the line: it is taken off again, so
    // the file never ends in half a line, unless another program has appended after it.
    const off_t end = lseek(fd, 0, SEEK_CUR);
    struct stat info;
    if (written > 0 && end >= static_cast<off_t>(written) && fstat(fd, &info) == 0 &&
        info.st_size == end) {
      (void)ftruncate(fd, end - static_cast<off_t>(written));
    }
  }
  if (close(fd) != 0 && !result) result = ErrorFromErrno(errno, bbsPath, true);
  return result;
}

IoError ReplaceFile(const PathMap& paths, std::string_view bbsPath, std::string_view bytes) {
  WriteTarget target;
  if (IoError error = FindWriteTarget(paths.Resolve(bbsPath), bbsPath, target, false)) {
    return error;
  }
  const std::string& host = target.host;  // a link that passed the rules stays a link
  // The temporary files of runs killed before they could rename theirs go first.
  RemoveStaleTemporaries(paths, bbsPath);

  // A name of this process's own, so two nodes rewriting the same file cannot mix their bytes.
  const std::string temporary = host + ".tmp." + std::to_string(getpid());
  const EndingSignalsHeld held;
  const int fd = OpenRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    IoError error = HostError(errno, bbsPath, host, true);
    error.reason += " (creating " + NameOf(temporary) + " beside it)";
    return error;
  }
  // The new file keeps the permissions and, where the host allows it, the owner of the old one,
  // so a run by another user does not lock the BBS out of its own file.
  if (target.exists) {
    (void)fchown(fd, target.info.st_uid, target.info.st_gid);
    (void)fchmod(fd, target.info.st_mode & 07777);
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

void RemoveStaleTemporaries(const PathMap& paths, std::string_view bbsPath) {
  WriteTarget target;
  if (FindWriteTarget(paths.Resolve(bbsPath), bbsPath, target, true)) return;
  const std::string directory = ParentOf(target.host);
  const std::string prefix = NameOf(target.host) + ".tmp.";
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  while (dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
    const std::string_view digits = name.substr(prefix.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != digits.npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(std::string(digits)));
    if (pid <= 0 || pid == getpid()) continue;
    if (kill(pid, 0) == 0 || errno != ESRCH) continue;  // alive (EPERM: alive, another user's)
    stale.emplace_back(name);
  }
  closedir(dir);
  for (const std::string& name : stale) {
    const std::string path = directory + "/" + name;
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) unlink(path.c_str());
  }
}

// --- FileLock ---

IoError FileLock::Acquire(const PathMap& paths, std::string_view bbsPath, int waitMs) {
  Release();
  WriteTarget target;
  if (IoError error = FindWriteTarget(paths.Resolve(bbsPath), bbsPath, target, true)) {
    return error;
  }
  const std::string lockPath = target.host + ".lock";
  // Read-only is enough for flock, so runs of users who cannot write the lock file still share it.
  const int fd =
      OpenRetrying(lockPath.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) {
    IoError error = HostError(errno == ELOOP ? EACCES : errno, bbsPath, lockPath, true);
    error.reason += " (opening " + NameOf(lockPath) + " beside it)";
    return error;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return Failure(kAccessDenied, bbsPath, NameOf(lockPath) + " beside it is not a regular file");
  }
  // The empty lock file is readable by all, whatever the umask of the run that made it, so the
  // runs of every user of the board can take it.
  if (info.st_uid == geteuid() && (info.st_mode & 0444) != 0444) {
    (void)fchmod(fd, (info.st_mode | 0444) & 07777);
  }
  const int64_t deadline = SystemMonotonicMs() + waitMs;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return {};
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      IoError error = ErrorFromErrno(errno, bbsPath, true);
      close(fd);
      return error;
    }
    const int64_t left = deadline - SystemMonotonicMs();
    if (left <= 0) break;
    poll(nullptr, 0, static_cast<int>(std::min<int64_t>(left, 20)));
  }
  close(fd);
  return Failure(kAccessDenied, bbsPath,
                 "still locked by another run after " + std::to_string(waitMs) + " ms (" +
                     NameOf(lockPath) + " beside it)");
}

void FileLock::Release() {
  if (fd_ >= 0) close(fd_);  // closing the only descriptor ends the flock
  fd_ = -1;
}

IoError CreateNewFile(const PathMap& paths, std::string_view bbsPath, std::string_view bytes) {
  const std::string host = paths.Resolve(bbsPath);
  struct stat info;
  if (lstat(host.c_str(), &info) == 0) return HostError(EEXIST, bbsPath, host, true);
  // Written whole under a temporary name and then moved to its own name only if that is still
  // free, so a run killed outright never leaves the file there half written. The temporary
  // files of runs killed earlier go first.
  RemoveStaleTemporaries(paths, bbsPath);
  const std::string temporary = host + ".tmp." + std::to_string(getpid());
  const EndingSignalsHeld held;
  const int fd = OpenRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666);
  if (fd < 0) return HostError(errno, bbsPath, host, true);
  IoError result;
  if (!WriteAll(fd, bytes) || fsync(fd) != 0) result = ErrorFromErrno(errno, bbsPath, true);
  if (close(fd) != 0 && !result) result = ErrorFromErrno(errno, bbsPath, true);
  if (!result &&
      renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, host.c_str(), RENAME_NOREPLACE) != 0) {
    // A file system without the no-replace rename: a hard link does the same.
    if ((errno != EINVAL && errno != ENOSYS) || link(temporary.c_str(), host.c_str()) != 0) {
      result = HostError(errno, bbsPath, host, true);
    }
  }
  unlink(temporary.c_str());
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
