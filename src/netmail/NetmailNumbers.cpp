// The numbers GTNET.LOG writes, read for the figures: sizes in bytes and connection speeds.
#include <cstdint>
#include <limits>
#include <string_view>

#include "netmail/NetmailNumbers.h"

namespace vexa::netmail {

int64_t SizeInBytes(std::string_view word) {
  if (word.empty() || word.size() > 18) return 0;  // 18 digits cannot overflow 64 bits
  int64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

int64_t SpeedOf(std::string_view word) {
  if (word.empty() || word.size() > 10) return 0;
  int64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value > std::numeric_limits<uint32_t>::max() ? 0 : value;
}

}  // namespace vexa::netmail
