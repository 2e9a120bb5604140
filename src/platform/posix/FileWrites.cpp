// Writing files on the host under the write rules: record updates in place, appends, atomic
// replacement, new files, delete, and the lock over a shared file's write-back.
#include "platform/FileWrites.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/HostThread.h"
#include "platform/SystemClock.h"
#include "platform/TemporaryNames.h"
#include "platform/Terminal.h"
#include "platform/posix/HostFiles.h"

namespace vexa::platform {
namespace {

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

constexpr int kMostLinks = 40;  // as the host's own limit on links followed in one path

// The file a path names, for writing, as the write rules see it.
struct WriteTarget {
  std::string host;     // the file itself, after the links at the end of the path
  bool exists = false;  // false: not there yet
  struct stat info {};  // of the file, when it exists
};

// An existing file may be written: a regular one that the running user may write.
IoError CheckWritable(const WriteTarget& target, std::string_view bbsPath) {
  if (!S_ISREG(target.info.st_mode)) return NotRegular(target.info, bbsPath);
  // No write permission at all is the DOS read-only attribute, which stops root as well.
  if ((target.info.st_mode & 0222) == 0) return ErrorFromErrno(EACCES, bbsPath, true);
  if (access(target.host.c_str(), W_OK) != 0) return ErrorFromErrno(errno, bbsPath, true);
  return {};
}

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
  return CheckWritable(target, bbsPath);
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

// The signals that end a run from a terminal or a kill (their handlers restore the terminal and
// end the process).
sigset_t EndingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal :
       {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF}) {
    sigaddset(&signals, signal);
  }
  return signals;
}

// Holds back the ending signals while a temporary file exists; they take effect on destruction.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    const sigset_t held = EndingSignals();
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

constexpr int kNameTries = 100;

// The random bytes of a temporary name (TemporaryNames.h), from the host's generator.
void RandomPart(unsigned char (&bytes)[kRandomPart]) {
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      // No generator to be had: the clock and the address of the stack, still no name a
      // planted file could count on, and O_EXCL keeps a planted one from ever being opened.
      const uint64_t seed = static_cast<uint64_t>(SystemMonotonicMs()) ^
                            reinterpret_cast<uintptr_t>(&bytes) ^ static_cast<uint64_t>(getpid());
      for (size_t i = got; i < sizeof bytes; ++i) {
        bytes[i] =
            static_cast<unsigned char>(seed >> ((i % 8) * 8)) ^ static_cast<unsigned char>(i * 37);
      }
      got = sizeof bytes;
    }
  }
}

// Creates a temporary file beside host under a fresh name: new and exclusively (whatever stands
// at a name, a file, a link or a fifo, is never opened: another name is tried), without
// following links and without blocking. The descriptor, or -1 with errno set.
int CreateTemporary(const std::string& host, mode_t mode, std::string& temporary) {
  for (int tries = 0; tries < kNameTries; ++tries) {
    unsigned char random[kRandomPart];
    RandomPart(random);
    temporary = TemporaryName(host, random, static_cast<uint32_t>(getpid()));
    const int fd = OpenRetrying(
        temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Gives a new temporary file the owner and permissions of the file it is to replace; false with
// errno set, and what failed in step, when the host will not.
bool TakeOwnerAndMode(int fd, const struct stat& old, const char*& step) {
  struct stat made;
  const bool sameOwner =
      fstat(fd, &made) == 0 && made.st_uid == old.st_uid && made.st_gid == old.st_gid;
  if (!sameOwner && fchown(fd, old.st_uid, old.st_gid) != 0) {
    step = "the owner";
    return false;
  }
  if (fchmod(fd, old.st_mode & 07777) != 0) {
    step = "the permissions";
    return false;
  }
  return true;
}

// Makes a rename in the directory of host last across a power cut.
void SyncDirectoryOf(const std::string& host) {
  const int dirFd = OpenRetrying(ParentOf(host).c_str(), O_RDONLY | O_DIRECTORY);
  if (dirFd >= 0) {
    (void)fsync(dirFd);
    close(dirFd);
  }
}

// The temporaries beside a host file (whose links, if any, are already followed) left by runs
// that were killed (see RemoveStaleTemporaries).
void RemoveStaleBeside(const std::string& host) {
  const std::string directory = ParentOf(host);
  const std::string prefix = NameOf(host) + ".tmp.";
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  while (dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
    const pid_t pid = static_cast<pid_t>(TemporaryOwner(name.substr(prefix.size())));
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

// The mode of the lock beside a file: read and write for each class that may write the file,
// nothing for the others, so only an account that may write the settings can open their lock.
mode_t LockModeFor(mode_t fileMode) {
  const mode_t writers = fileMode & 0222;
  return writers | (writers << 1);
}

}  // namespace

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
  handle_ = OpenWriteTarget(target, bbsPath, O_RDWR, error);
  return error;
}

IoError RecordFile::ReadAt(int64_t offset, void* buffer, size_t size) {
  if (handle_ == kNoHandle) return Failure(kReadFault, path_, kNotOpen);
  char* out = static_cast<char*>(buffer);
  size_t got = 0;
  while (got < size) {
    const ssize_t n =
        pread(static_cast<int>(handle_), out + got, size - got, static_cast<off_t>(offset) + got);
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
  if (handle_ == kNoHandle) return Failure(kWriteFault, path_, kNotOpen);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pwrite(static_cast<int>(handle_), bytes.data() + done, bytes.size() - done,
                             static_cast<off_t>(offset) + done);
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
  if (handle_ != kNoHandle) close(static_cast<int>(handle_));
  handle_ = kNoHandle;
}

// --- Whole-file operations ---

IoError CheckLinks(const PathMap& paths, std::string_view bbsPath) {
  WriteTarget target;
  return FindWriteTarget(paths.Resolve(bbsPath), bbsPath, target, true);
}

IoError CheckMayReplace(const PathMap& paths, std::string_view bbsPath) {
  WriteTarget target;
  if (IoError error = FindWriteTarget(paths.Resolve(bbsPath), bbsPath, target, false)) {
    return error;
  }
  const std::string directory = ParentOf(target.host);
  if (access(directory.c_str(), W_OK | X_OK) != 0) {
    IoError error = ErrorFromErrno(errno, bbsPath, true);
    error.reason += " (making files in " + directory + ")";
    return error;
  }
  return {};
}

IoError CheckMayCreateIn(const PathMap& paths, std::string_view bbsDirectory) {
  const std::string host = paths.Resolve(bbsDirectory);
  if (access(host.empty() ? "." : host.c_str(), W_OK | X_OK) != 0) {
    return ErrorFromErrno(errno, bbsDirectory, true);
  }
  return {};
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

IoError WriteWholeFile(const PathMap& paths, std::string_view bbsPath, std::string_view bytes) {
  WriteTarget target;
  if (IoError error = FindWriteTarget(paths.Resolve(bbsPath), bbsPath, target, false)) {
    return error;
  }
  const std::string& host = target.host;  // a link that passed the rules stays a link
  // The temporary files of runs killed before they could rename theirs go first.
  RemoveStaleBeside(host);

  // A new file of this process's own, so two nodes rewriting the same file cannot mix their
  // bytes and nothing another account put there is ever written. It is private until it has the
  // old file's owner and permissions.
  std::string temporary;
  const EndingSignalsHeld held;
  const int fd = CreateTemporary(host, target.exists ? 0600 : 0666, temporary);
  if (fd < 0) {
    IoError error = HostError(errno, bbsPath, host, true);
    error.reason += " (creating " + NameOf(temporary) + " beside it)";
    return error;
  }
  IoError result;
  // The new file takes the owner and permissions of the old one, so a run by another user never
  // leaves the settings to that user or locks the BBS out of its own file; where the host will
  // not give it the old owner, the old file stays as it is.
  const char* step = "";
  if (target.exists && !TakeOwnerAndMode(fd, target.info, step)) {
    result = ErrorFromErrno(errno, bbsPath, true);
    result.reason += " (giving " + NameOf(temporary) + " " + step + " of the file it replaces)";
  }
  if (!result && (!WriteAll(fd, bytes) || fsync(fd) != 0)) {
    result = ErrorFromErrno(errno, bbsPath, true);
  }
  if (close(fd) != 0 && !result) result = ErrorFromErrno(errno, bbsPath, true);
  if (!result && rename(temporary.c_str(), host.c_str()) != 0) {
    result = ErrorFromErrno(errno, bbsPath, true);
  }
  if (result) {
    unlink(temporary.c_str());
    return result;
  }
  SyncDirectoryOf(host);
  return {};
}

// --- WriteAhead ---

struct WriteAhead::State {
  WriteTarget target;     // the file as Begin found it
  std::string temporary;  // the temporary file's host path
  std::string bytes;
  HostThread thread;
  bool made = false;   // the temporary file was made (the helper's, read once it is joined)
  bool whole = false;  // and holds the bytes, synced
  dev_t device = 0;    // the temporary file as made, so one put in its place is never renamed
  ino_t inode = 0;
};

namespace {

// The room a disk must have to spare, past the file, for the file to be written ahead: on a
// disk about to fill up, what room there is stays for the writes the run makes itself, in the
// order it makes them.
constexpr uint64_t kRoomToSpare = 8u << 20;

// The helper's work: the temporary files of dead runs removed, as WriteWholeFile does first;
// then this one's made, given the old file's owner and permissions, written and synced. It
// holds back the ending signals, so their handlers run on the run's own thread.
void WriteAheadWork(void* argument) {
  WriteAhead::State& state = *static_cast<WriteAhead::State*>(argument);
  const sigset_t held = EndingSignals();
  pthread_sigmask(SIG_BLOCK, &held, nullptr);
  RemoveStaleBeside(state.target.host);
  struct statvfs disk;
  if (statvfs(ParentOf(state.target.host).c_str(), &disk) != 0 ||
      static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize < kRoomToSpare + state.bytes.size()) {
    ForgetTemporary();
    return;
  }
  const int fd =
      OpenRetrying(state.temporary.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) {
    // Not ours (a name taken already) or not made: an ending signal must not remove it.
    ForgetTemporary();
    return;
  }
  state.made = true;
  const char* step = "";
  struct stat made {};
  state.whole = fstat(fd, &made) == 0 && TakeOwnerAndMode(fd, state.target.info, step) &&
                WriteAll(fd, state.bytes) && fsync(fd) == 0;
  state.device = made.st_dev;
  state.inode = made.st_ino;
  state.whole = close(fd) == 0 && state.whole;
}

// The stack of the helper: it only makes system calls.
constexpr size_t kWriteAheadStack = 64 * 1024;

}  // namespace

WriteAhead::WriteAhead() = default;

WriteAhead::~WriteAhead() {
  Drop();
}

void WriteAhead::Begin(const PathMap& paths, std::string_view bbsPath, std::string bytes) {
  Drop();
  auto state = std::make_unique<State>();
  // A file that may not be written, or is not there yet, is left to the write at the end.
  if (FindWriteTarget(paths.Resolve(bbsPath), bbsPath, state->target, false) ||
      !state->target.exists) {
    return;
  }
  unsigned char random[kRandomPart];
  RandomPart(random);
  state->temporary = TemporaryName(state->target.host, random, static_cast<uint32_t>(getpid()));
  state->bytes = std::move(bytes);
  // Noted before it is made, so an ending signal that comes while the helper makes it still
  // finds it.
  NoteTemporary(state->temporary);
  if (!state->thread.Start(WriteAheadWork, state.get(), kWriteAheadStack)) {
    ForgetTemporary();
    return;
  }
  state_ = std::move(state);
}

IoError WriteAhead::Finish(const PathMap& paths, std::string_view bbsPath, bool& done) {
  done = false;
  if (!state_) return {};
  State& state = *state_;
  // The file must be the one the temporary file was made for: the same file (not replaced
  // meanwhile), with the same owner and permissions, and still writable.
  WriteTarget now;
  const struct stat& then = state.target.info;
  if (FindWriteTarget(paths.Resolve(bbsPath), bbsPath, now, false) || !now.exists ||
      now.host != state.target.host || now.info.st_dev != then.st_dev ||
      now.info.st_ino != then.st_ino || now.info.st_uid != then.st_uid ||
      now.info.st_gid != then.st_gid || now.info.st_mode != then.st_mode) {
    Drop();
    return {};
  }
  // The temporary files of dead runs went before the helper made its own.
  state.thread.Join();
  if (!state.whole) {
    Drop();
    return {};
  }
  // The run can last long: a temporary file taken away meanwhile (by a clean-up that took its
  // run for dead) or put in its place by another is not ours to rename or remove, and the
  // caller writes the file anew.
  struct stat temporaryNow;
  if (lstat(state.temporary.c_str(), &temporaryNow) != 0 || temporaryNow.st_dev != state.device ||
      temporaryNow.st_ino != state.inode) {
    state.made = false;
    Drop();
    return {};
  }
  done = true;
  const EndingSignalsHeld held;
  IoError result;
  if (rename(state.temporary.c_str(), now.host.c_str()) != 0) {
    result = ErrorFromErrno(errno, bbsPath, true);
    unlink(state.temporary.c_str());
  }
  ForgetTemporary();
  state_.reset();
  if (!result) SyncDirectoryOf(now.host);
  return result;
}

void WriteAhead::Drop() {
  if (!state_) return;
  state_->thread.Join();
  if (state_->made) unlink(state_->temporary.c_str());
  ForgetTemporary();
  state_.reset();
}

void RemoveStaleTemporaries(const PathMap& paths, std::string_view bbsPath) {
  WriteTarget target;
  if (FindWriteTarget(paths.Resolve(bbsPath), bbsPath, target, true)) return;
  RemoveStaleBeside(target.host);
}

// --- FileLock ---

IoError FileLock::Acquire(const PathMap& paths, std::string_view bbsPath, int waitMs) {
  Release();
  WriteTarget target;
  if (IoError error = FindWriteTarget(paths.Resolve(bbsPath), bbsPath, target, true)) {
    return error;
  }
  // An account that may not write the file takes no lock and waits for none: whatever it then
  // tries to write is refused by the write rules, so it can neither hold up the runs that may
  // write nor be held up by them.
  if (target.exists && CheckWritable(target, bbsPath)) return {};
  const std::string lockPath = target.host + ".lock";
  // Opened for writing: the lock file lets in only the classes that may write the file (see
  // LockModeFor), so no other account can open it to take the lock.
  const mode_t wanted = target.exists ? LockModeFor(target.info.st_mode) : 0666;
  const int flags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  int fd = OpenRetrying(lockPath.c_str(), O_WRONLY | flags, wanted);
  if (fd < 0 && errno == EACCES) {
    // A lock file an earlier version left readable only, not yet put right by its owner: a run
    // that may write the settings still shares it.
    fd = OpenRetrying(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  }
  if (fd < 0 && errno == ENXIO) {
    // A fifo no one reads, or a device with nothing behind it, where the lock file should be.
    return Failure(kAccessDenied, bbsPath, NameOf(lockPath) + " beside it is not a regular file");
  }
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
  // Its owner keeps it at the file's writers and the file's group, whatever the umask of the run
  // that made it or the mode an earlier version gave it.
  if (info.st_uid == geteuid() && target.exists) {
    if (info.st_gid != target.info.st_gid) {
      (void)fchown(fd, static_cast<uid_t>(-1), target.info.st_gid);
    }
    if ((info.st_mode & 07777) != wanted) (void)fchmod(fd, wanted);
  }
  const int64_t deadline = SystemMonotonicMs() + waitMs;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      handle_ = fd;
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
  if (handle_ != kNoHandle)
    close(static_cast<int>(handle_));  // closing the only descriptor ends the flock
  handle_ = kNoHandle;
}

IoError CreateNewFile(const PathMap& paths, std::string_view bbsPath, std::string_view bytes) {
  const std::string host = paths.Resolve(bbsPath);
  struct stat info;
  if (lstat(host.c_str(), &info) == 0) return HostError(EEXIST, bbsPath, host, true);
  // Written whole under a temporary name and then moved to its own name only if that is still
  // free, so a run killed outright never leaves the file there half written. The temporary
  // files of runs killed earlier go first.
  RemoveStaleBeside(host);
  std::string temporary;
  const EndingSignalsHeld held;
  const int fd = CreateTemporary(host, 0666, temporary);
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

IoError RemoveFile(const PathMap& paths, std::string_view bbsPath) {
  const std::string host = paths.Resolve(bbsPath);
  if (unlink(host.c_str()) != 0) return HostError(errno, bbsPath, host, true);
  return {};
}

}  // namespace vexa::platform
