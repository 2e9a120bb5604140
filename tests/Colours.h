// The caller's text without its colour sequences, for checks of the words alone.
#pragma once

#include <string>
#include <string_view>

namespace vexa::testing {

// The bytes with every colour sequence (ESC [, digits and semicolons, m) taken out; any other
// byte, other escape sequences included, stays where it is.
inline std::string StripColours(std::string_view bytes) {
  std::string plain;
  plain.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      size_t end = i + 2;
      while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
        ++end;
      if (end < bytes.size() && bytes[end] == 'm') {
        i = end;
        continue;
      }
    }
    plain += bytes[i];
  }
  return plain;
}

}  // namespace vexa::testing
