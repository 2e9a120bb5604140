// The outcome of a file operation, with the DOS run-time codes it reports.
#pragma once

#include <string>
#include <string_view>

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

// An input/output failure that ends the run at once: caught at the top, where it becomes one
// line on standard error and the run-time code as exit code; settings are then not written.
struct RunTimeFailure {
  IoError error;
};

// Ends the run when a file operation failed.
inline void CheckIo(const IoError& error) {
  if (error) throw RunTimeFailure{error};
}

}  // namespace vexa::platform
