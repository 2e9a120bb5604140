// The POSIX platform with the system calls through which it waits for and reads keys put in by
// a test (to make them fail).
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <functional>
#include <memory>

#include "platform/Platform.h"

namespace vexa::platform {

// poll(2) and read(2) unless a test puts in others.
struct KeyCalls {
  std::function<int(struct pollfd*, nfds_t, int)> poll;
  std::function<ssize_t(int, void*, size_t)> read;
};

std::unique_ptr<Platform> MakePosixPlatform(KeyCalls calls);

}  // namespace vexa::platform
