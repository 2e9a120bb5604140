// The real host: the caller's line on standard output and input, the local screen and keyboard
// on the controlling terminal (or VEXA_CONSOLE), the system clock and the process environment.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace vexa::platform {

// The system calls through which keys are waited for and read: poll(2) and read(2) unless a
// test puts in others (to make them fail).
struct KeyCalls {
  std::function<int(struct pollfd*, nfds_t, int)> poll;
  std::function<ssize_t(int, void*, size_t)> read;
};

// Builds the platform for this process. Standard input is put in raw mode when it is a
// terminal, and so is the local keyboard; both are restored when the platform goes, at exit,
// and when a signal ends the run.
//
// The caller's character set follows VEXA_CHARSET: "cp437" (PC bytes as they are), "utf8" (PC
// characters sent as UTF-8, and keys typed in UTF-8 taken as the one PC character each stands
// for, "?" when it has none), or "auto" (the default: UTF-8 only when standard output is a
// terminal under a UTF-8 locale). The local screen and keyboard use UTF-8 when they are a
// terminal under a UTF-8 locale.
std::unique_ptr<Platform> MakePosixPlatform();

// The process's environment block: entries "NAME=value" in their stored order.
std::vector<std::string> ProcessEnvironment();
std::unique_ptr<Platform> MakePosixPlatform(KeyCalls calls);

}  // namespace vexa::platform
