// An open file of the host as the platform's classes keep it: a descriptor on POSIX, a HANDLE on
// Windows; kNoHandle when none is open.
#pragma once

#include <cstdint>

namespace vexa::platform {

using HostHandle = intptr_t;
constexpr HostHandle kNoHandle = -1;

}  // namespace vexa::platform
