// MinuteStamp: a 32-bit number that orders moments, every month counted as 31 days.
#pragma once

#include <cstdint>
#include <string_view>

namespace vexa::dates {

using MinuteStamp = int32_t;

struct TodayInfo;

MinuteStamp MakeMinuteStamp(int year, int month, int day, int hour, int minute);
MinuteStamp StampOfText(std::string_view text);
MinuteStamp StampOfFileTime(uint32_t packedDateTime);

// The stamp of a clock time ("hh:mm") of the last 24 hours: today's, or yesterday's when today's
// is later than now (a caller who logged on at 23:50, seen at 00:10).
MinuteStamp StampOfRecentClock(const TodayInfo& today, std::string_view clock);

}  // namespace vexa::dates
