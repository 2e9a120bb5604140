// Today's date and time in every form the reports print or compare.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dates/MinuteStamp.h"
#include "platform/Platform.h"

namespace vexa::dates {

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

// Fills TodayInfo from a date and time as the system clock gives them.
TodayInfo MakeToday(const platform::DateTime& now, bool usDate);

}  // namespace vexa::dates
