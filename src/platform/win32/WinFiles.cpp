// File input and output on Windows: files opened through CreateFileW with share modes that let
// the BBS's own programs use them at the same time, positioned reads that leave the file's
// position alone, ReplaceFileW for the atomic write-back, LockFileEx for the write-back lock.
// Failures come back as DOS-style codes.
#define _CRT_RAND_S
#include <aclapi.h>
#include <stdlib.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/FileReaders.h"
#include "platform/FileWrites.h"
#include "platform/SystemClock.h"
#include "platform/TemporaryNames.h"
#include "platform/win32/WinFiles.h"
#include "platform/win32/WinText.h"

namespace vexa::platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
const char kNotOpen[] = "file not open";
const char kNotRegular[] = "not a regular file";

HANDLE AsHandle(HostHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

HostHandle FromHandle(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kNoHandle : reinterpret_cast<HostHandle>(handle);
}

IoError Failure(int code, std::string_view path, std::string reason) {
  return IoError{code, std::string(path), std::move(reason)};
}

size_t LastSeparator(const std::string& hostPath) {
  return hostPath.find_last_of("/\\");
}

std::string ParentOf(const std::string& hostPath) {
  const size_t cut = LastSeparator(hostPath);
  if (cut == std::string::npos) return ".";
  return hostPath.substr(0, cut == 0 || hostPath[cut - 1] == ':' ? cut + 1 : cut);
}

std::string NameOf(const std::string& hostPath) {
  return hostPath.substr(LastSeparator(hostPath) + 1);
}

// The information of an open handle: attributes, size and identity (volume and file index).
bool Describe(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
  return GetFileInformationByHandle(handle, &info) != 0;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// A disk file that is no directory: the one kind the program reads or writes.
IoError CheckRegular(HANDLE handle, std::string_view bbsPath, BY_HANDLE_FILE_INFORMATION* out,
                     bool writing) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK) return Failure(kAccessDenied, bbsPath, kNotRegular);
  if (!Describe(handle, info)) return ErrorFromWindows(GetLastError(), bbsPath, writing);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    return Failure(kAccessDenied, bbsPath, "Is a directory");
  }
  if (out != nullptr) *out = info;
  return {};
}

class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() { Reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  void Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (valid()) CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_;
};

HANDLE OpenPath(const std::string& host, DWORD access, DWORD disposition, DWORD flags = 0) {
  return CreateFileW(WidePath(host).c_str(), access, kShareAll, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

// The owner of an open file, for the link rule; false when the system does not say.
bool OwnerOf(HANDLE handle, std::vector<unsigned char>& owner) {
  PSID sid = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &sid, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  bool known = sid != nullptr && IsValidSid(sid);
  if (known) {
    const DWORD length = GetLengthSid(sid);
    owner.assign(static_cast<unsigned char*>(sid), static_cast<unsigned char*>(sid) + length);
  }
  LocalFree(descriptor);
  return known;
}

// The path of an existing file with its name spelt as the directory holds it, so a file written
// back (renamed over) keeps its name as it was, whatever case the BBS asked for it in.
std::string SpeltAsOnDisk(const std::string& host) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileExW(WidePath(host).c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return host;
  FindClose(search);
  const size_t cut = LastSeparator(host);
  return (cut == std::string::npos ? std::string() : host.substr(0, cut + 1)) +
         Narrow(entry.cFileName);
}

// The file a path names, for writing, as the write rules see it.
struct WriteTarget {
  std::string host;     // the file itself, after a symbolic link at the end of the path
  bool exists = false;  // false: not there yet
  BY_HANDLE_FILE_INFORMATION info{};
};

// Follows a symbolic link at the end of the path only when its owner is the owner of the file it
// names (a link to nothing is refused); then, unless only the link is asked about: the file must
// be a regular one without the read-only attribute.
IoError FindWriteTarget(const std::string& host, std::string_view bbsPath, WriteTarget& target,
                        bool linksOnly) {
  target = WriteTarget{};
  target.host = host;
  Handle entry(OpenPath(host, FILE_READ_ATTRIBUTES | READ_CONTROL, OPEN_EXISTING,
                        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS));
  if (!entry.valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return {};
    return ErrorFromWindows(error, bbsPath, true);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!Describe(entry.get(), info)) return ErrorFromWindows(GetLastError(), bbsPath, true);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    std::vector<unsigned char> linkOwner, fileOwner;
    Handle file(OpenPath(host, FILE_READ_ATTRIBUTES | READ_CONTROL, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS));
    if (!file.valid()) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        return Failure(kAccessDenied, bbsPath, "a symbolic link to a file that is not there");
      }
      return ErrorFromWindows(error, bbsPath, true);
    }
    if (!OwnerOf(entry.get(), linkOwner) || !OwnerOf(file.get(), fileOwner) ||
        linkOwner != fileOwner) {
      return Failure(kAccessDenied, bbsPath,
                     "a symbolic link whose owner is not the owner of the file it names");
    }
    std::wstring named(32768, L'\0');
    const DWORD length =
        GetFinalPathNameByHandleW(file.get(), named.data(), static_cast<DWORD>(named.size()), 0);
    if (length == 0 || length >= named.size()) {
      return ErrorFromWindows(GetLastError(), bbsPath, true);
    }
    named.resize(length);
    if (!Describe(file.get(), info)) return ErrorFromWindows(GetLastError(), bbsPath, true);
    target.host = Narrow(named);
    entry.Reset(file.Release());
  }
  target.exists = true;
  target.info = info;
  target.host = SpeltAsOnDisk(target.host);
  if (linksOnly) return {};
  if (IoError error = CheckRegular(entry.get(), bbsPath, nullptr, true)) return error;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
    return Failure(kAccessDenied, bbsPath, "the file is read-only");
  }
  return {};
}

// Opens the file FindWriteTarget found, not following a link put there since, and only when it
// is still a regular file, the same one when it existed.
HANDLE OpenWriteTarget(const WriteTarget& target, std::string_view bbsPath, DWORD access,
                       DWORD disposition, IoError& error) {
  Handle file(OpenPath(target.host, access | FILE_READ_ATTRIBUTES, disposition,
                       FILE_FLAG_OPEN_REPARSE_POINT));
  if (!file.valid()) {
    error = ErrorFromWindows(GetLastError(), bbsPath, true);
    return INVALID_HANDLE_VALUE;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  error = CheckRegular(file.get(), bbsPath, &info, true);
  if (!error && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    error = Failure(kAccessDenied, bbsPath, "a symbolic link put in its place");
  } else if (!error && target.exists && !SameFile(info, target.info)) {
    error = Failure(kAccessDenied, bbsPath, "replaced by another file while it was opened");
  }
  if (error) return INVALID_HANDLE_VALUE;
  return file.Release();
}

// Writes all the bytes; false with the error left for GetLastError. `written` tells how many
// made it before a failure.
bool WriteAll(HANDLE handle, std::string_view bytes, size_t* written = nullptr) {
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(handle, bytes.data() + done, chunk, &n, nullptr)) return false;
    if (n == 0) {
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
    done += n;
    if (written != nullptr) *written = done;
  }
  return true;
}

std::atomic<int> heldWrites{0};

// While a temporary file exists, an ending console event (Ctrl-C, the window closed) waits for
// it to be renamed or removed before the process ends.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() { ++heldWrites; }
  ~EndingSignalsHeld() { --heldWrites; }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
};

constexpr int kNameTries = 100;

// A temporary name beside host (TemporaryNames.h), its random part from the system's generator.
std::string TemporaryFor(const std::string& host) {
  unsigned char random[kRandomPart];
  for (size_t i = 0; i < kRandomPart; ++i) {
    unsigned int value = 0;
    if (rand_s(&value) != 0) value = static_cast<unsigned int>(GetTickCount64() >> (i % 8)) ^ i;
    random[i] = static_cast<unsigned char>(value);
  }
  return TemporaryName(host, random, GetCurrentProcessId());
}

// Writes the bytes to a temporary file made new and exclusively beside host (whatever stands at
// a name, a link too, is never opened: another name is tried) and flushes them to the disk.
IoError WriteTemporary(const std::string& host, std::string& temporary, std::string_view bbsPath,
                       std::string_view bytes) {
  Handle file;
  for (int tries = 0; tries < kNameTries && !file.valid(); ++tries) {
    temporary = TemporaryFor(host);
    file.Reset(OpenPath(temporary, GENERIC_WRITE, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT));
    if (!file.valid() && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (!file.valid()) {
    IoError error = ErrorFromWindows(GetLastError(), bbsPath, true);
    error.reason += " (creating " + NameOf(temporary) + " beside it)";
    return error;
  }
  if (!WriteAll(file.get(), bytes) || !FlushFileBuffers(file.get())) {
    const DWORD reason = GetLastError();
    file.Reset();
    DeleteFileW(WidePath(temporary).c_str());
    return ErrorFromWindows(reason, bbsPath, true);
  }
  return {};
}

bool ProcessAlive(DWORD pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  const bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return alive;
}

}  // namespace

bool WriteBackInProgress() {
  return heldWrites.load() > 0;
}

IoError ErrorFromWindows(unsigned long error, std::string_view path, bool writing) {
  int code;
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      code = kFileNotFound;
      break;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_DIRECTORY:
      code = kPathNotFound;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANT_RESOLVE_FILENAME:
      code = kAccessDenied;
      break;
    default:
      code = writing ? kWriteFault : kReadFault;
      break;
  }
  return Failure(code, path, SystemMessage(error));
}

// --- SharedFile ---

SharedFile::~SharedFile() {
  Close();
}

IoError SharedFile::Open(const PathMap& paths, std::string_view bbsPath) {
  Close();
  path_ = std::string(bbsPath);
  const std::string host = paths.Resolve(bbsPath);
  // A directory is looked at before the open, as a device is refused by its type after it.
  const DWORD attributes = GetFileAttributesW(WidePath(host).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Failure(kAccessDenied, bbsPath, "Is a directory");
  }
  Handle file(OpenPath(host, GENERIC_READ, OPEN_EXISTING));
  if (!file.valid()) return ErrorFromWindows(GetLastError(), bbsPath, false);
  if (IoError error = CheckRegular(file.get(), bbsPath, nullptr, false)) return error;
  handle_ = FromHandle(file.Release());
  return {};
}

IoError SharedFile::Read(void* buffer, size_t size, size_t& got) {
  got = 0;
  if (handle_ == kNoHandle) return Failure(kReadFault, path_, kNotOpen);
  DWORD n = 0;
  const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  if (!ReadFile(AsHandle(handle_), buffer, wanted, &n, nullptr)) {
    return ErrorFromWindows(GetLastError(), path_, false);
  }
  got = n;
  return {};
}

IoError SharedFile::ReadAt(int64_t offset, void* buffer, size_t size, size_t& got) {
  got = 0;
  if (handle_ == kNoHandle) return Failure(kReadFault, path_, kNotOpen);
  // A read at an offset moves the file's position on Windows: it is put back after, so the
  // next Read goes on where the last one ended.
  LARGE_INTEGER zero{}, position{};
  if (!SetFilePointerEx(AsHandle(handle_), zero, &position, FILE_CURRENT)) {
    return ErrorFromWindows(GetLastError(), path_, false);
  }
  IoError result;
  char* out = static_cast<char*>(buffer);
  while (got < size) {
    OVERLAPPED at{};
    const uint64_t from = static_cast<uint64_t>(offset) + got;
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD n = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size - got, 1u << 30));
    if (!ReadFile(AsHandle(handle_), out + got, wanted, &n, &at)) {
      const DWORD error = GetLastError();
      if (error != ERROR_HANDLE_EOF) result = ErrorFromWindows(error, path_, false);
      break;
    }
    if (n == 0) break;
    got += n;
  }
  SetFilePointerEx(AsHandle(handle_), position, nullptr, FILE_BEGIN);
  return result;
}

IoError SharedFile::Seek(int64_t offset) {
  if (handle_ == kNoHandle) return Failure(kReadFault, path_, kNotOpen);
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  if (!SetFilePointerEx(AsHandle(handle_), to, nullptr, FILE_BEGIN)) {
    return ErrorFromWindows(GetLastError(), path_, false);
  }
  return {};
}

IoError SharedFile::Size(int64_t& size) {
  size = 0;
  if (handle_ == kNoHandle) return Failure(kReadFault, path_, kNotOpen);
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(AsHandle(handle_), &length)) {
    return ErrorFromWindows(GetLastError(), path_, false);
  }
  size = length.QuadPart;
  return {};
}

void SharedFile::Close() {
  if (handle_ != kNoHandle) CloseHandle(AsHandle(handle_));
  handle_ = kNoHandle;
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
  if (!target.exists) return ErrorFromWindows(ERROR_FILE_NOT_FOUND, bbsPath, true);
  IoError error;
  handle_ = FromHandle(
      OpenWriteTarget(target, bbsPath, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, error));
  return error;
}

IoError RecordFile::ReadAt(int64_t offset, void* buffer, size_t size) {
  if (handle_ == kNoHandle) return Failure(kReadFault, path_, kNotOpen);
  char* out = static_cast<char*>(buffer);
  size_t got = 0;
  while (got < size) {
    OVERLAPPED at{};
    const uint64_t from = static_cast<uint64_t>(offset) + got;
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD n = 0;
    if (!ReadFile(AsHandle(handle_), out + got, static_cast<DWORD>(size - got), &n, &at)) {
      const DWORD error = GetLastError();
      if (error != ERROR_HANDLE_EOF) return ErrorFromWindows(error, path_, false);
      n = 0;
    }
    if (n == 0) return Failure(kReadFault, path_, "record cut short by the end of the file");
    got += n;
  }
  return {};
}

IoError RecordFile::WriteAt(int64_t offset, std::string_view bytes) {
  if (handle_ == kNoHandle) return Failure(kWriteFault, path_, kNotOpen);
  size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED at{};
    const uint64_t to = static_cast<uint64_t>(offset) + done;
    at.Offset = static_cast<DWORD>(to);
    at.OffsetHigh = static_cast<DWORD>(to >> 32);
    DWORD n = 0;
    if (!WriteFile(AsHandle(handle_), bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                   &n, &at)) {
      return ErrorFromWindows(GetLastError(), path_, true);
    }
    if (n == 0) return ErrorFromWindows(ERROR_DISK_FULL, path_, true);
    done += n;
  }
  return {};
}

void RecordFile::Close() {
  if (handle_ != kNoHandle) CloseHandle(AsHandle(handle_));
  handle_ = kNoHandle;
}

// --- Whole-file operations ---

IoError CheckLinks(const PathMap& paths, std::string_view bbsPath) {
  WriteTarget target;
  return FindWriteTarget(paths.Resolve(bbsPath), bbsPath, target, true);
}

// Windows keeps no write bit for a directory: the write rules of the file itself are what can be
// told ahead, and a directory that is not there.
IoError CheckMayReplace(const PathMap& paths, std::string_view bbsPath) {
  WriteTarget target;
  return FindWriteTarget(paths.Resolve(bbsPath), bbsPath, target, false);
}

IoError CheckMayCreateIn(const PathMap& paths, std::string_view bbsDirectory) {
  const std::string host = paths.Resolve(bbsDirectory);
  const DWORD attributes = GetFileAttributesW(WidePath(host.empty() ? "." : host).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return Failure(kPathNotFound, bbsDirectory, "no such directory");
  }
  return {};
}

IoError AppendToFile(const PathMap& paths, std::string_view bbsPath, std::string_view bytes) {
  WriteTarget target;
  if (IoError error = FindWriteTarget(paths.Resolve(bbsPath), bbsPath, target, false)) {
    return error;
  }
  IoError result;
  // Append access alone: every write goes to the end of the file as it is at that moment.
  Handle file(OpenWriteTarget(target, bbsPath, FILE_APPEND_DATA, OPEN_ALWAYS, result));
  if (!file.valid()) return result;
  size_t written = 0;
  if (!WriteAll(file.get(), bytes, &written)) {
    result = ErrorFromWindows(GetLastError(), bbsPath, true);
    // A disk that filled up part way leaves the start of the line: it is taken off again, so
    // the file never ends in half a line.
    file.Reset(OpenPath(target.host, GENERIC_WRITE, OPEN_EXISTING));
    LARGE_INTEGER size{};
    if (written > 0 && file.valid() && GetFileSizeEx(file.get(), &size) &&
        size.QuadPart >= static_cast<LONGLONG>(written)) {
      size.QuadPart -= static_cast<LONGLONG>(written);
      if (SetFilePointerEx(file.get(), size, nullptr, FILE_BEGIN)) SetEndOfFile(file.get());
    }
  }
  return result;
}

IoError WriteWholeFile(const PathMap& paths, std::string_view bbsPath, std::string_view bytes) {
  WriteTarget target;
  if (IoError error = FindWriteTarget(paths.Resolve(bbsPath), bbsPath, target, false)) {
    return error;
  }
  const std::string& host = target.host;
  RemoveStaleTemporaries(paths, bbsPath);
  std::string temporary;
  const EndingSignalsHeld held;
  if (IoError error = WriteTemporary(host, temporary, bbsPath, bytes)) return error;
  const std::wstring wideHost = WidePath(host), wideTemporary = WidePath(temporary);
  // ReplaceFileW keeps the old file's attributes and permissions on the new one; a file that is
  // not there (yet) is moved into place.
  bool done = false;
  if (target.exists) {
    done = ReplaceFileW(wideHost.c_str(), wideTemporary.c_str(), nullptr,
                        REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
  }
  if (!done) {
    done = MoveFileExW(wideTemporary.c_str(), wideHost.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }
  if (!done) {
    const DWORD error = GetLastError();
    DeleteFileW(wideTemporary.c_str());
    return ErrorFromWindows(error, bbsPath, true);
  }
  return {};
}

// --- WriteAhead ---

// This host writes nothing ahead: Finish leaves the whole write to WriteWholeFile at the end.
struct WriteAhead::State {};

WriteAhead::WriteAhead() = default;

WriteAhead::~WriteAhead() {
  Drop();
}

void WriteAhead::Begin(const PathMap&, std::string_view, std::string) {}

IoError WriteAhead::Finish(const PathMap&, std::string_view, bool& done) {
  done = false;
  return {};
}

void WriteAhead::Drop() {
  state_.reset();
}

void RemoveStaleTemporaries(const PathMap& paths, std::string_view bbsPath) {
  WriteTarget target;
  if (FindWriteTarget(paths.Resolve(bbsPath), bbsPath, target, true)) return;
  const std::string directory = ParentOf(target.host);
  const std::string prefix = NameOf(target.host) + ".tmp.";
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileExW(WidePath(directory + "/" + prefix + "*").c_str(),
                                   FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> stale;
  do {
    const std::string name = Narrow(entry.cFileName);
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (name.size() <= prefix.size()) continue;
    const DWORD pid = TemporaryOwner(std::string_view(name).substr(prefix.size()));
    if (pid == 0 || pid == GetCurrentProcessId() || ProcessAlive(pid)) continue;
    stale.push_back(name);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  for (const std::string& name : stale) DeleteFileW(WidePath(directory + "/" + name).c_str());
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
  // write nor be held up by them. Besides the read-only attribute, the file's access list may
  // refuse this account writing: asked by opening it for writing (another run's open of it is
  // no refusal).
  WriteTarget writable;
  if (FindWriteTarget(target.host, bbsPath, writable, false)) return {};
  if (writable.exists) {
    Handle probe(OpenPath(writable.host, FILE_WRITE_DATA, OPEN_EXISTING));
    if (!probe.valid() && GetLastError() == ERROR_ACCESS_DENIED) return {};
  }
  const std::string lockPath = target.host + ".lock";
  // Opened for writing, as a run that may write the settings may write beside them.
  Handle file(
      OpenPath(lockPath, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT));
  if (!file.valid() && GetLastError() == ERROR_ACCESS_DENIED) {
    // A lock file made read-only (or by an account whose access list keeps this one to reading):
    // a run that may write the settings still shares it.
    file.Reset(OpenPath(lockPath, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT));
  }
  if (!file.valid()) {
    IoError error = ErrorFromWindows(GetLastError(), bbsPath, true);
    error.reason += " (opening " + NameOf(lockPath) + " beside it)";
    return error;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (CheckRegular(file.get(), bbsPath, &info, true) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return Failure(kAccessDenied, bbsPath, NameOf(lockPath) + " beside it is not a regular file");
  }
  const int64_t deadline = SystemMonotonicMs() + waitMs;
  for (;;) {
    OVERLAPPED at{};
    if (LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      handle_ = FromHandle(file.Release());
      return {};
    }
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
      return ErrorFromWindows(error, bbsPath, true);
    }
    const int64_t left = deadline - SystemMonotonicMs();
    if (left <= 0) break;
    Sleep(static_cast<DWORD>(std::min<int64_t>(left, 20)));
  }
  return Failure(kAccessDenied, bbsPath,
                 "still locked by another run after " + std::to_string(waitMs) + " ms (" +
                     NameOf(lockPath) + " beside it)");
}

void FileLock::Release() {
  if (handle_ != kNoHandle) CloseHandle(AsHandle(handle_));  // closing ends the lock
  handle_ = kNoHandle;
}

IoError CreateNewFile(const PathMap& paths, std::string_view bbsPath, std::string_view bytes) {
  const std::string host = paths.Resolve(bbsPath);
  if (GetFileAttributesW(WidePath(host).c_str()) != INVALID_FILE_ATTRIBUTES) {
    return ErrorFromWindows(ERROR_FILE_EXISTS, bbsPath, true);
  }
  // Written whole under a temporary name and moved to its own name only if that is still free.
  RemoveStaleTemporaries(paths, bbsPath);
  std::string temporary;
  const EndingSignalsHeld held;
  if (IoError error = WriteTemporary(host, temporary, bbsPath, bytes)) return error;
  const std::wstring wideTemporary = WidePath(temporary);
  if (!MoveFileExW(wideTemporary.c_str(), WidePath(host).c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileW(wideTemporary.c_str());
    return ErrorFromWindows(error, bbsPath, true);
  }
  return {};
}

IoError RemoveFile(const PathMap& paths, std::string_view bbsPath) {
  if (!DeleteFileW(WidePath(paths.Resolve(bbsPath)).c_str())) {
    return ErrorFromWindows(GetLastError(), bbsPath, true);
  }
  return {};
}

}  // namespace vexa::platform
