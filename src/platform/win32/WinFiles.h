// What the Windows platform's parts share of its files.
#pragma once

#include <string_view>

#include "platform/FileWrites.h"

namespace vexa::platform {

// Builds an IoError from a Windows error code for the given operation (reading or writing).
IoError ErrorFromWindows(unsigned long error, std::string_view path, bool writing);
// The same from an errno value of the C library.
IoError ErrorFromErrno(int error, std::string_view path, bool writing);

// True while a file is being written back through a temporary file: an ending console event
// waits for it.
bool WriteBackInProgress();

}  // namespace vexa::platform
