/*
 * Reads the POSIX host's wall clock as local date and time fields, and apart from it a millisecond
 * count that setting the clock does not move.
 */
#include "platform/SystemClock.h"

#include <time.h>

namespace vexa::platform {

DateTime SystemNow() {
  struct timespec clock;
  clock_gettime(CLOCK_REALTIME, &clock);
  const time_t seconds = clock.tv_sec;
  struct tm local {};
  localtime_r(&seconds, &local);
  DateTime now;
  now.year = local.tm_year + 1900;
  now.month = local.tm_mon + 1;
  now.day = local.tm_mday;
  now.weekday = local.tm_wday;
  now.hour = local.tm_hour;
  now.minute = local.tm_min;
  now.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second is shown as :59
  // Cut off, not rounded: 999999999 ns gives 99, so the field stays within 0 to 99.
  now.hundredths = static_cast<int>(clock.tv_nsec / 10000000);
  return now;
}

int64_t SystemMonotonicMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace vexa::platform
