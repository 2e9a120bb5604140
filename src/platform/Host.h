// The platform of the host the program was built for: POSIX or Windows, chosen by the build.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace vexa::platform {

// Builds the platform for this process. Standard input is put in raw mode when it is a
// terminal (a console), and so is the local keyboard; both are restored when the platform goes,
// at exit, and when a signal ends the run.
//
// The caller's character set follows VEXA_CHARSET: "cp437" (PC bytes as they are), "utf8" (PC
// characters sent as UTF-8, and keys typed in UTF-8 taken as the one PC character each stands
// for, "?" when it has none), or "auto" (the default: UTF-8 only when standard output is a
// terminal under a UTF-8 locale). The local screen and keyboard use UTF-8 when they are a
// terminal under a UTF-8 locale.
std::unique_ptr<Platform> MakeHostPlatform();

// The process's environment block: entries "NAME=value" in their stored order.
std::vector<std::string> ProcessEnvironment();

}  // namespace vexa::platform
