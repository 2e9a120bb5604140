// The host's clocks: the local date and time as DOS reports it, and a monotonic millisecond
// count. Shared by every platform that runs on the real host.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

namespace vexa::platform {

DateTime SystemNow();
int64_t SystemMonotonicMs();

}  // namespace vexa::platform
