// MinuteStamp: a 32-bit number that orders moments, every month counted as 31 days, made from
// numbers, from a stamp text (yy mm dd hh mm in two-character fields) or from a DOS file time.
#include <cstdint>
#include <string>

#include "dates/MinuteStamp.h"
#include "dates/Today.h"
#include "text/Text.h"

namespace vexa::dates {

namespace {

// Two-digit years below this are taken as 20yy, the rest as 19yy.
constexpr int kCenturyPivot = 80;

// Reads one two-character field of a stamp text: leading spaces are allowed, and anything that
// is not a whole number counts as 0. Returns false for such a field.
bool ReadField(std::string_view text, int position, int& value) {
  const std::string field = text::Copy(text, position, 2);
  const int start = text::SkipChar(field, 1, ' ');
  int32_t number = 0;
  if (!text::ParseWholeNumber(text::Copy(field, start, 2), number)) {
    value = 0;
    return false;
  }
  value = static_cast<int>(number);
  return true;
}

}  // namespace

MinuteStamp MakeMinuteStamp(int year, int month, int day, int hour, int minute) {
  if (year > 1900) year -= 1900;
  if (hour == 24) hour = 0;
  // Year and month are combined in 16 bits, then the sum goes on in 32 bits; the wide
  // arithmetic keeps nonsense input from overflowing before the value is narrowed.
  const auto yearMonth = static_cast<int16_t>(year * 12 + month);
  int64_t stamp = yearMonth;
  stamp = ((stamp * 31 + day) * 24 + hour) * 60 + minute;
  return static_cast<MinuteStamp>(static_cast<uint32_t>(stamp));
}

MinuteStamp StampOfText(std::string_view text) {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  const bool yearRead = ReadField(text, 1, year);
  ReadField(text, 4, month);
  ReadField(text, 7, day);
  ReadField(text, 10, hour);
  ReadField(text, 13, minute);
  // The text carries no century: years below the pivot are in the 2000s (year value 100 on).
  // A year field that is not a number stays 0.
  if (yearRead && year >= 0 && year < kCenturyPivot) year += 100;
  return MakeMinuteStamp(year, month, day, hour, minute);
}

MinuteStamp StampOfFileTime(uint32_t packedDateTime) {
  const uint32_t date = packedDateTime >> 16;
  const uint32_t time = packedDateTime & 0xFFFFu;
  const int year = 1980 + static_cast<int>(date >> 9);
  const int month = static_cast<int>((date >> 5) & 0x0Fu);
  const int day = static_cast<int>(date & 0x1Fu);
  const int hour = static_cast<int>(time >> 11);
  const int minute = static_cast<int>((time >> 5) & 0x3Fu);
  return MakeMinuteStamp(year, month, day, hour, minute);
}

MinuteStamp StampOfRecentClock(const TodayInfo& today, std::string_view clock) {
  const MinuteStamp stamp = StampOfText(today.DateYMD + "@" + std::string(clock));
  if (stamp <= today.NowStamp) return stamp;
  // The minutes into the day, as read from the text, put on yesterday's date; yesterday is in
  // the year before only on the first of January.
  const MinuteStamp dayStart =
      MakeMinuteStamp(today.TodayYear, today.TodayMonth, today.TodayDay, 0, 0);
  const int year = today.TodayYear - (today.TodayMonth == 1 && today.YesterdayMonth == 12 ? 1 : 0);
  return MakeMinuteStamp(year, today.YesterdayMonth, today.YesterdayDay, 0, 0) + (stamp - dayStart);
}

}  // namespace vexa::dates
