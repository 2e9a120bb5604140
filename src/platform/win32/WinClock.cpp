// The host's clocks on Windows: the local date and time, and the tick count since start-up.
#include <windows.h>

#include "platform/SystemClock.h"

namespace vexa::platform {

DateTime SystemNow() {
  SYSTEMTIME local;
  GetLocalTime(&local);
  DateTime now;
  now.year = local.wYear;
  now.month = local.wMonth;
  now.day = local.wDay;
  now.weekday = local.wDayOfWeek;
  now.hour = local.wHour;
  now.minute = local.wMinute;
  now.second = local.wSecond > 59 ? 59 : local.wSecond;
  now.hundredths = local.wMilliseconds / 10;
  return now;
}

int64_t SystemMonotonicMs() {
  return static_cast<int64_t>(GetTickCount64());
}

}  // namespace vexa::platform
