// Today's date and time in every form the reports print or compare, the clock-text helpers, and
// MinuteStamp: a 32-bit number that orders moments, every month counted as 31 days.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace vexa::dates {

using MinuteStamp = int32_t;

struct TodayInfo {
  int TodayYear = 0;  // year minus 1900
  int TodayMonth = 1;
  int TodayDay = 1;
  int TodayWeekday = 0;  // 0 = Sunday
  int NowHour = 0;
  int NowMinute = 0;
  int YesterdayMonth = 12;
  int YesterdayDay = 31;
  std::string DayText;        // day of month without leading zero
  std::string DateUS;         // mm/dd/yy
  std::string DateYMD;        // yy/mm/dd
  std::string ClockText;      // hh:mm
  std::string ClockDisplay;   // FormatClock of ClockText
  std::string ClockCompare;   // ClockKey of ClockText
  std::string LogLinePrefix;  // "mm-dd hh:mm", month and hour right-aligned
  MinuteStamp NowStamp = 0;
  std::string DayName;
  std::string MonthName;
  std::string LongDate;  // "Sunday, 21st May 1995"
};

std::string TwoDigits(std::string_view text);
std::string FormatClock(std::string_view clock, bool usDate);
std::string ClockKey(std::string_view clock);
MinuteStamp MakeMinuteStamp(int year, int month, int day, int hour, int minute);
MinuteStamp StampOfText(std::string_view text);
MinuteStamp StampOfFileTime(uint32_t packedDateTime);

// The stamp of a clock time ("hh:mm") of the last 24 hours: today's, or yesterday's when today's
// is later than now (a caller who logged on at 23:50, seen at 00:10).
MinuteStamp StampOfRecentClock(const TodayInfo& today, std::string_view clock);

// Fills TodayInfo from a date and time as the system clock gives them.
TodayInfo MakeToday(const platform::DateTime& now, bool usDate);

}  // namespace vexa::dates
