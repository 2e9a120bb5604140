// Writing files: record updates in place, append, atomic replace, new files, delete, and the lock
// over a shared file's write-back. Every path given here is a path as the BBS names it; PathMap
// turns it into a host path. Errors come back as values.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/HostHandle.h"
#include "platform/IoError.h"
#include "platform/PathMap.h"

namespace vexa::platform {

// Writing: a file is written or appended to only when it is a regular file or does not exist
// yet; a symbolic link is followed only when every link on the way and the file it finally names
// have the same owner (a link to a file not there is refused); a file the running user may not
// write (access W_OK), or that has no write permission at all (the DOS read-only attribute, which
// stops root too), is refused. Every refusal is access denied (code 5) and leaves the file as it
// is. RecordFile, AppendToFile, WriteWholeFile and CreateNewFile apply these rules themselves.

// The link rule of writing alone, checked without writing: for a file that is read now and
// written back later (VEXA.CNF), so a link to another owner's file is not even read.
IoError CheckLinks(const PathMap& paths, std::string_view bbsPath);

// For a look ahead (--check) without writing: whether a write of the whole file (a temporary
// file beside it renamed over it) would be allowed: the write rules for the file, and a directory
// it is in, or would be made in, that the running user may add files to.
IoError CheckMayReplace(const PathMap& paths, std::string_view bbsPath);
// Whether the running user may make files in the directory.
IoError CheckMayCreateIn(const PathMap& paths, std::string_view bbsDirectory);

// A record file opened for reading and writing for the moment of one update. The write rules
// apply to the open.
class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  IoError Open(const PathMap& paths, std::string_view bbsPath);
  // Reads exactly size bytes at offset; a short record is a read fault.
  IoError ReadAt(int64_t offset, void* buffer, size_t size);
  // Writes exactly the given bytes at offset, in one call.
  IoError WriteAt(int64_t offset, std::string_view bytes);
  void Close();

 private:
  HostHandle handle_ = kNoHandle;
  std::string path_;
};

// Appends bytes to a file (created when missing) with one write. The write rules apply.
IoError AppendToFile(const PathMap& paths, std::string_view bbsPath, std::string_view bytes);

// Replaces a file's whole content: written to a temporary file in the same directory, synced,
// and renamed over the old one, so a failure leaves the old file as it was; the temporary files
// of dead runs are removed first. The temporary file is created new and exclusively, without
// following links or blocking, under a name no other account can know ahead ("<name>.tmp.", 12
// random letters and digits, "." and the process id), so nothing planted beside the file is
// ever opened. The new file takes the old one's owner and permissions; where the host will not
// give it the owner, that is an error (access denied) and the old file stays. The write rules
// apply; a link that passes them is followed, and the file it names is the one replaced. SIGHUP,
// SIGINT, SIGTERM and the like (on Windows, Ctrl-C and the console's closing) are held back
// while the temporary file exists and take effect once it is renamed or removed, so a signal
// never leaves one behind.
IoError WriteWholeFile(const PathMap& paths, std::string_view bbsPath, std::string_view bytes);

// A WriteWholeFile begun early, so that the disk's sync runs while the run goes on. Begin has a
// helper thread remove the temporary files of dead runs, make the temporary file beside the file
// (named and made as WriteWholeFile makes it, with the file's owner and permissions), and write
// and sync the bytes in it, if the disk has room to spare (on a disk about to fill up, the run's
// own writes keep what room there is). Finish, called under the caller's lock once it knows those
// bytes are the ones to write, renames it over the file and syncs the directory, if the file is
// still the very one it was begun for (the same file, owner and permissions, still writable);
// otherwise, or when writing ahead failed or was not begun (a file that is not there yet, a host
// that does not write ahead), it does nothing and done is false: the caller then writes the file
// with WriteWholeFile, which meets any failure itself. Drop removes the temporary file. An ending
// signal removes it too; a run killed outright leaves it to the clean-up of the next run, as
// WriteWholeFile's.
class WriteAhead {
 public:
  WriteAhead();
  WriteAhead(const WriteAhead&) = delete;
  WriteAhead& operator=(const WriteAhead&) = delete;
  ~WriteAhead();

  void Begin(const PathMap& paths, std::string_view bbsPath, std::string bytes);
  IoError Finish(const PathMap& paths, std::string_view bbsPath, bool& done);
  void Drop();
  bool Begun() const { return state_ != nullptr; }

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Removes the temporary files of WriteWholeFile and CreateNewFile ("<name>.tmp.<random>.<process
// id>", or "<name>.tmp.<process id>" as an earlier version named them, beside the file a link
// names) whose process no longer exists: left by a run that was killed outright. Only names of
// exactly that form are taken, and never a directory. A live process's file is never taken
// (its process id is in its name), so no lock is needed; a shared file's runs call it while
// holding its FileLock, or from a WriteAhead begun before it.
void RemoveStaleTemporaries(const PathMap& paths, std::string_view bbsPath);

// An exclusive lock over one file's write-back, for files that several runs share: flock (on
// Windows LockFileEx) on "<name>.lock" beside the file (beside the file a link names, so nodes that
// link to one shared file share its lock). The lock file stays; the lock goes with the object or
// Release.
class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Release(); }

  // Tries for the lock until waitMs have passed (sleeping between tries, never spinning); still
  // held by another process then: access denied. The link rule of writing applies to the file.
  // Only an account that may write the file holds its lock: the lock file is opened for writing
  // and lets in only the classes of user that may write the file (read and write for each class
  // with write permission on it, nothing for the others). An account that may not write the file
  // gets success without the lock (Held() is false) and without waiting; a write it then tries is
  // refused by the write rules.
  IoError Acquire(const PathMap& paths, std::string_view bbsPath, int waitMs);
  void Release();
  bool Held() const { return handle_ != kNoHandle; }

 private:
  HostHandle handle_ = kNoHandle;
};

// Creates a file that must not exist yet (an existing name, a link included, is refused with
// code 5, never written over or followed) and writes its whole content, through a temporary file
// made as WriteWholeFile makes one; on any failure the new file is removed again.
IoError CreateNewFile(const PathMap& paths, std::string_view bbsPath, std::string_view bytes);

IoError RemoveFile(const PathMap& paths, std::string_view bbsPath);

}  // namespace vexa::platform
