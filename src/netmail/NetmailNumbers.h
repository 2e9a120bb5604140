// The figures' arithmetic shared by the mail report's parts: the numbers GTNET.LOG writes, read;
// a sum of bytes that stops at the largest a figure holds; a number right-aligned in a field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "text/Text.h"

namespace vexa::netmail {

// A size as the log writes it, for the figures: a whole number of bytes, or 0 when it is not one
// (negative, not a number, or beyond what a byte count can hold).
int64_t SizeInBytes(std::string_view word);
// A connection speed as the log writes it: digits only, 0 when not a number or beyond 32 bits.
int64_t SpeedOf(std::string_view word);

}  // namespace vexa::netmail

namespace vexa::netmail::detail {

using text::RightAligned;

inline int64_t SaturatingAdd(int64_t a, int64_t b) {
  if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) {
    return std::numeric_limits<int64_t>::max();
  }
  return a + b;
}

}  // namespace vexa::netmail::detail
