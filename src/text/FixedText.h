// A short text of at most N characters held in place, for records kept by the hundred thousand:
// no allocation, no pointer, a byte of length.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vexa::text {

template <size_t N>
struct FixedText {
  static_assert(N < 256);
  char bytes[N] = {};
  uint8_t length = 0;

  // Keeps the first N characters of the text.
  void Set(std::string_view text) {
    length = static_cast<uint8_t>(text.size() < N ? text.size() : N);
    if (length > 0) std::memcpy(bytes, text.data(), length);
  }
  std::string_view View() const { return std::string_view(bytes, length); }
  operator std::string_view() const { return View(); }
  std::string String() const { return std::string(View()); }
  bool empty() const { return length == 0; }
  size_t size() const { return length; }
  char operator[](size_t i) const { return bytes[i]; }
  friend bool operator==(const FixedText& a, std::string_view b) { return a.View() == b; }
  friend bool operator==(const FixedText& a, const FixedText& b) { return a.View() == b.View(); }
  friend auto operator<=>(const FixedText& a, std::string_view b) { return a.View() <=> b; }
};

}  // namespace vexa::text
