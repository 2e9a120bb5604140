// The value readers and line writers of VEXA.CNF, and the small text helpers they share.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "config/ValueReaders.h"
#include "text/Text.h"

namespace vexa::config {

namespace {

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A quoted text: the first and last characters must both be a single quote. A lone quote is
// the empty text; quotes inside need no escape.
bool ReadQuoted(std::string_view value, int maxLength, std::string& destination) {
  if (value.empty() || value.front() != '\'' || value.back() != '\'') return false;
  std::string_view inside =
      value.size() < 2 ? std::string_view() : value.substr(1, value.size() - 2);
  destination = text::Cut(inside, maxLength);
  return true;
}

}  // namespace

bool ReadTextValue(std::string_view value, std::string& destination) {
  return ReadQuoted(value, kSettingTextMax, destination);
}

bool ReadLongTextValue(std::string_view value, std::string& destination) {
  return ReadQuoted(value, kLongTextMax, destination);
}

bool ReadFlagValue(std::string_view value, bool& destination) {
  if (value == "True") {
    destination = true;
  } else if (value == "False") {
    destination = false;
  } else {
    return false;
  }
  return true;
}

// An optional sign, then decimal digits or "$" and hexadecimal digits, nothing after them.
// Works in 32 bits: a number whose size does not fit is rejected.
bool ReadLongNumberValue(std::string_view value, int32_t& destination) {
  size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    negative = value[i] == '-';
    ++i;
  }
  const bool hex = i < value.size() && value[i] == '$';
  if (hex) ++i;
  if (i == value.size()) return false;
  const int base = hex ? 16 : 10;
  const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                 : std::numeric_limits<int32_t>::max();
  int64_t magnitude = 0;
  for (; i < value.size(); ++i) {
    const int digit = DigitValue(value[i], hex);
    if (digit < 0) return false;
    magnitude = magnitude * base + digit;
    if (magnitude > limit) return false;
  }
  destination = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

// A 16-bit setting takes only numbers that fit it; a larger one is a bad value like any other.
bool ReadNumberValue(std::string_view value, int16_t& destination) {
  int32_t number = 0;
  if (!ReadLongNumberValue(value, number)) return false;
  if (number < std::numeric_limits<int16_t>::min() ||
      number > std::numeric_limits<int16_t>::max()) {
    return false;
  }
  destination = static_cast<int16_t>(number);
  return true;
}

std::string WriteTextLine(std::string_view key, std::string_view text) {
  std::string line(key);
  line += " = '";
  line += text;
  line += "'\r\n";
  return line;
}

std::string WriteFlagLine(std::string_view key, bool flag) {
  std::string line(key);
  line += flag ? " = True\r\n" : " = False\r\n";
  return line;
}

std::string WriteNumberLine(std::string_view key, int32_t number) {
  std::string line(key);
  line += " = ";
  line += std::to_string(number);
  line += "\r\n";
  return line;
}

bool NonSysopListed(const Settings& settings, std::string_view name) {
  const std::string cut = text::Cut(name, kNameMax);
  for (const std::string& entry : settings.NonSysopList) {
    if (entry == cut) return true;
  }
  return false;
}

}  // namespace vexa::config
