// The file services the program needs of DOS, on a POSIX host: shared read-only opens, block
// and record reads and writes, the 16 KB line reader, append, atomic replace, delete, rename,
// and file search with DOS names and packed times. Every path given here is a path as the BBS
// names it (DOS or native); PathMap turns it into a host path. Errors come back as values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::platform {

// DOS run-time error codes reported when a file operation fails.
enum RunTimeCode : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kAccessDenied = 5,
  kReadFault = 100,
  kWriteFault = 101,
  kOutOfMemory = 203,  // DOS's heap overflow: the run could not have the memory it needed
};

// The line on standard error of a run that ran out of memory (exit code kOutOfMemory).
constexpr const char* kOutOfMemoryLine = "Runtime error 203: out of memory";

// The outcome of a file operation: code 0 when it worked, else a run-time code, the path as
// the system built it, and the host's reason.
struct IoError {
  int code = 0;
  std::string path;
  std::string reason;
  explicit operator bool() const { return code != 0; }  // true when it failed
};

// Builds an IoError from errno for the given operation (reading or writing).
IoError ErrorFromErrno(int error, std::string_view path, bool writing);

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

// DOS file attributes and the mask used to ask for anything at all.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
constexpr uint8_t kAttrAny = 0x3F;

// One entry found by a file search: name as DOS shows it (upper case, 8.3), size, the packed DOS
// date (high word) and time (low word), attributes.
struct FoundFile {
  std::string name;
  int64_t size = 0;
  uint32_t packedTime = 0;
  uint8_t attributes = 0;
};

// Packs a host time into DOS date and time words (date in the high word).
uint32_t PackDosTime(int64_t unixSeconds);

// Find first / find next over a path whose last element may hold the wildcards * and ?.
// Plain files match every mask; directories need kAttrDirectory in the mask. Names that do not
// fit 8.3 are not shown by a wildcard search; a name without wildcards is looked up directly.
// Entries come in name order (host directories keep none of their own).
class FileSearch {
 public:
  bool First(const PathMap& paths, std::string_view pattern, uint8_t attributeMask);
  bool Next();
  // The entry found; an empty one when the search found nothing or has run past its end.
  const FoundFile& Current() const;
  // Why the last First found nothing when the directory is there but could not be listed (no
  // permission: code 5; a file or fifo where the directory should be: code 5; a read error:
  // code 100). No failure for a directory that is not there, nor for a name without wildcards.
  const IoError& Failure() const { return failure_; }

 private:
  std::vector<FoundFile> found_;
  IoError failure_;
  size_t index_ = 0;
};

// True when a search for the path with every attribute finds anything (a directory counts).
bool PathExists(const PathMap& paths, std::string_view bbsPath);

// Reading: a data file is read only when it is a regular file. It is opened without blocking,
// so a fifo or a device where a BBS file should be is refused at once as access denied (code 5),
// never waited on; a directory is refused the same way.
//
// Writing: a file is written or appended to only when it is a regular file or does not exist
// yet; a symbolic link is followed only when every link on the way and the file it finally names
// have the same owner (a link to a file not there is refused); a file the running user may not
// write (access W_OK), or that has no write permission at all (the DOS read-only attribute, which
// stops root too), is refused. Every refusal is access denied (code 5) and leaves the file as it
// is. RecordFile, AppendToFile, ReplaceFile and CreateNewFile apply these rules themselves.

// The link rule of writing alone, checked without writing: for a file that is read now and
// written back later (VEXA.CNF), so a link to another owner's file is not even read.
IoError CheckLinks(const PathMap& paths, std::string_view bbsPath);

// A file opened for reading only, letting other programs use it at the same time.
class SharedFile {
 public:
  SharedFile() = default;
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;
  ~SharedFile();

  IoError Open(const PathMap& paths, std::string_view bbsPath);
  // Reads up to size bytes from the current position; got is 0 at the end of the file.
  IoError Read(void* buffer, size_t size, size_t& got);
  IoError ReadAt(int64_t offset, void* buffer, size_t size, size_t& got);
  IoError Seek(int64_t offset);
  IoError Size(int64_t& size);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::string path_;
};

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
  int fd_ = -1;
  std::string path_;
};

// Where a Ctrl-Z (code 26) ends a text file: anywhere, as DOS text files have it; or only as the
// file's last byte, where DOS editors put it, so one inside the text is an ordinary character
// and nothing after it is lost (for a file that is written back whole, VEXA.CNF).
enum class CtrlZ { kEndsText, kEndsTextOnlyAtTheEnd };

// Reads a text file line by line through a 16,384-byte buffer. A line ends at CR LF, LF or a lone
// CR; a Ctrl-Z ends the file as the rule given to Open says. Characters past maxLength of a line
// are passed over.
class TextReader {
 public:
  static constexpr size_t kBufferSize = 16384;

  IoError Open(const PathMap& paths, std::string_view bbsPath, CtrlZ ctrlZ = CtrlZ::kEndsText);
  bool AtEnd();
  IoError ReadLine(std::string& line, size_t maxLength = 255);
  // Moves to a byte offset (used to read only the end of a large file).
  IoError Seek(int64_t offset);
  IoError Size(int64_t& size) { return file_.Size(size); }
  void Close() { file_.Close(); }
  // Every byte read from the file from now on is also appended to *bytes (nullptr: none).
  void CopyBytesTo(std::string* bytes) { copy_ = bytes; }

 private:
  IoError Fill();
  SharedFile file_;
  std::string* copy_ = nullptr;
  CtrlZ ctrlZ_ = CtrlZ::kEndsText;
  int64_t position_ = 0;  // file offset of the next byte read
  int64_t limit_ = -1;    // offset at which the text ends (a final Ctrl-Z); -1: the file's end
  std::vector<char> buffer_ = std::vector<char>(kBufferSize);
  size_t start_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  bool error_ = false;
  IoError lastError_;
};

// Appends bytes to a file (created when missing) with one write. The write rules apply.
IoError AppendToFile(const PathMap& paths, std::string_view bbsPath, std::string_view bytes);

// Replaces a file's whole content: written to a temporary file in the same directory (the name
// with ".tmp.<process id>" added), synced, and renamed over the old one, so a failure leaves
// the old file as it was; the temporary files of dead runs are removed first. The new file keeps
// the old one's permissions. The write rules apply; a link that passes them is followed, and the
// file it names is the one replaced. SIGHUP,
// SIGINT, SIGTERM and the like are held back while the temporary file exists and take effect
// once it is renamed or removed, so a signal never leaves one behind.
IoError ReplaceFile(const PathMap& paths, std::string_view bbsPath, std::string_view bytes);

// Removes the temporary files of ReplaceFile ("<name>.tmp.<process id>", beside the file a link
// names) whose process no longer exists: left by a run that was killed outright. A live
// process's file is never taken; a shared file's runs call it while holding its FileLock.
void RemoveStaleTemporaries(const PathMap& paths, std::string_view bbsPath);

// An exclusive lock over one file's write-back, for files that several runs share: flock on
// "<name>.lock" beside the file (beside the file a link names, so nodes that link to one shared
// file share its lock). The lock file stays; the lock goes with the object or Release.
class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Release(); }

  // Tries for the lock until waitMs have passed (sleeping between tries, never spinning); still
  // held by another process then: access denied. The link rule of writing applies to the file.
  IoError Acquire(const PathMap& paths, std::string_view bbsPath, int waitMs);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Creates a file that must not exist yet (an existing name, a link included, is refused with
// code 5, never written over or followed) and writes its whole content; on any failure the new
// file is removed again.
IoError CreateNewFile(const PathMap& paths, std::string_view bbsPath, std::string_view bytes);

IoError DeleteFile(const PathMap& paths, std::string_view bbsPath);
// Renames a file; as on DOS, a target name that exists already is refused (access denied).
IoError RenameFile(const PathMap& paths, std::string_view fromPath, std::string_view toPath);

}  // namespace vexa::platform
