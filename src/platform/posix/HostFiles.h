// What the host's file calls share (POSIX only, for the platform's own files): errors made from
// errno with DOS codes, the parts of a host path, and an open retried after a signal.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/IoError.h"

namespace vexa::platform {

inline constexpr char kNotOpen[] = "file not open";

// Builds an IoError from errno for the given operation (reading or writing).
IoError ErrorFromErrno(int error, std::string_view path, bool writing);

IoError Failure(int code, std::string_view path, std::string reason);
// The directory of a host path ("." for a bare name) and its last element.
std::string ParentOf(const std::string& hostPath);
std::string NameOf(const std::string& hostPath);
// Like ErrorFromErrno, but a missing file in a missing directory is "path not found", as DOS
// tells the two apart.
IoError HostError(int error, std::string_view bbsPath, const std::string& hostPath, bool writing);
int OpenRetrying(const char* path, int flags, mode_t mode = 0);
// Refuses what is not a regular file: a directory with the host's own reason, anything else
// (fifo, device, socket) as not a regular file; both are access denied.
IoError NotRegular(const struct stat& info, std::string_view bbsPath);

}  // namespace vexa::platform
