// What tests look for in the caller's text: the words without their colours, the erasing of
// prompts, and how often a part occurs.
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

// "\b \b" once per character, as prompts and indicators erase what they wrote.
inline std::string Rubout(size_t characters) {
  std::string erase;
  for (size_t i = 0; i < characters; ++i) erase += "\b \b";
  return erase;
}

// The piece written count times over.
inline std::string Times(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// How often the part occurs in the text, overlaps counted.
inline int Count(const std::string& text, const std::string& part) {
  int found = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

}  // namespace vexa::testing
