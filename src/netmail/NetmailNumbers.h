// The figures' arithmetic shared by the mail report's parts: a sum of bytes that stops at the
// largest a figure holds, and a number right-aligned in a field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "text/Text.h"

namespace vexa::netmail::detail {

using text::RightAligned;

inline int64_t SaturatingAdd(int64_t a, int64_t b) {
  if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) {
    return std::numeric_limits<int64_t>::max();
  }
  return a + b;
}

}  // namespace vexa::netmail::detail
