// TodayInfo: today's date and time in every form the reports print or compare, taken from the
// clock at start-up and again by the "time" command.
#include <array>
#include <string>

#include "dates/Clock.h"
#include "dates/Today.h"
#include "text/Text.h"

namespace vexa::dates {

namespace {

constexpr std::array<const char*, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// The full Gregorian rule rather than "divisible by 4" alone. They first differ in 2100, which
// is no leap year: its 1 March has 28 February as yesterday.
bool IsLeapYear(int fullYear) {
  return fullYear % 4 == 0 && (fullYear % 100 != 0 || fullYear % 400 == 0);
}

std::array<int, 12> MonthLengths(int fullYear) {
  std::array<int, 12> lengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (IsLeapYear(fullYear)) lengths[1] = 29;
  return lengths;
}

// A number in decimal without leading zeros, at most two characters.
std::string NumberText(int value) {
  return text::Cut(std::to_string(value), 2);
}

// A number right-aligned in two places: a space before a single digit.
std::string RightAligned(int value) {
  const std::string digits = NumberText(value);
  return digits.size() < 2 ? " " + digits : digits;
}

// The ordinal suffix of a day, with the space that separates it from the month name.
std::string OrdinalSuffix(int day, const std::string& dayText) {
  const char last = dayText.empty() ? ' ' : dayText.back();
  if (last == '1' && day != 11) return "st ";
  if (last == '2' && day != 12) return "nd ";
  if (last == '3' && day != 13) return "rd ";
  return "th ";
}

template <size_t N>
std::string Pick(const std::array<const char*, N>& words, int index) {
  if (index < 0 || index >= static_cast<int>(N)) return {};
  return words[static_cast<size_t>(index)];
}

}  // namespace

TodayInfo MakeToday(const platform::DateTime& now, bool usDate) {
  TodayInfo today;
  const std::string fullYearText = text::Cut(std::to_string(now.year), 4);
  today.TodayYear = now.year > 1900 ? now.year - 1900 : now.year;
  today.TodayMonth = now.month;
  today.TodayDay = now.day;
  today.TodayWeekday = now.weekday;
  today.NowHour = now.hour;
  today.NowMinute = now.minute;

  // The two-character year carries no century: 95 for 1995, 26 for 2026.
  const int twoDigitYear = today.TodayYear % 100;
  const std::string yearText = TwoDigits(NumberText(twoDigitYear < 0 ? 0 : twoDigitYear));
  const std::string monthText = TwoDigits(NumberText(now.month));
  const std::string dayTwo = TwoDigits(NumberText(now.day));
  const std::string hourText = TwoDigits(NumberText(now.hour));
  const std::string minuteText = TwoDigits(NumberText(now.minute));

  today.DayText = NumberText(now.day);
  today.DateUS = text::Cut(monthText + "/" + dayTwo + "/" + yearText, 8);
  today.DateYMD = text::Cut(yearText + "/" + monthText + "/" + dayTwo, 8);
  today.ClockText = text::Cut(hourText + ":" + minuteText, 5);
  today.LogLinePrefix = text::Cut(
      RightAligned(now.month) + "-" + dayTwo + " " + RightAligned(now.hour) + ":" + minuteText, 16);
  today.NowStamp = MakeMinuteStamp(today.TodayYear, now.month, now.day, now.hour, now.minute);
  today.ClockDisplay = text::Cut(FormatClock(today.ClockText, usDate), 5);
  today.ClockCompare = text::Cut(ClockKey(today.ClockText), 5);

  const std::array<int, 12> lengths = MonthLengths(now.year);
  if (now.day != 1) {
    today.YesterdayMonth = now.month;
    today.YesterdayDay = now.day - 1;
  } else {
    today.YesterdayMonth = now.month <= 1 ? 12 : now.month - 1;
    const int index = today.YesterdayMonth - 1;
    today.YesterdayDay = index < 12 ? lengths[static_cast<size_t>(index)] : 31;
  }

  today.DayName = Pick(kDayNames, now.weekday);
  today.MonthName = Pick(kMonthNames, now.month - 1);
  today.LongDate =
      text::Cut(today.DayName + ", " + today.DayText + OrdinalSuffix(now.day, today.DayText) +
                    today.MonthName + " " + fullYearText,
                80);
  return today;
}

}  // namespace vexa::dates
