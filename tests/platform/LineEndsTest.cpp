// The line-end search finds the first CR or LF, on either side of the vector stretches, and the
// search that gives the line's spaces too gives the same end and a bit for every space before it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "platform/LineEnds.h"

namespace vexa::platform {
namespace {

// Every line end kind at every place in and around a sixteen-byte stretch is found first.
TEST(LineEndsTest, TheFirstCrOrLfIsFoundWherever) {
  for (size_t size = 0; size <= 40; ++size) {
    for (size_t at = 0; at <= size; ++at) {
      for (const char* ends : {"\r", "\n", "\r\n", "\n\r"}) {
        std::string bytes(size, 'x');
        for (size_t i = 0; ends[i] != 0 && at + i < size; ++i) bytes[at + i] = ends[i];
        const char* found = FindLineEnd(bytes.data(), bytes.size());
        if (at < size) {
          ASSERT_EQ(found, bytes.data() + at) << size << " " << at;
        } else {
          ASSERT_EQ(found, nullptr) << size;
        }
      }
    }
  }
}

// Lines of every length up to past four stretches, of spaces, line ends and other bytes mixed,
// each held to a plain byte-by-byte reading: the end FindLineEnd finds, and bit i set for a space
// at i or for an i at or past the end.
TEST(LineEndsTest, TheSpacesBeforeTheEndAreGivenWithIt) {
  std::mt19937 random(20261224);
  const char kinds[] = {'x', ' ', ' ', 'y', '\r', '\n', '\t', '\0'};
  for (size_t size = 0; size <= 90; ++size) {
    for (int round = 0; round < 60; ++round) {
      std::string bytes(size, 'x');
      // Some lines are long before their end, so that their spaces reach past 64 bytes.
      const bool endsLate = round % 3 == 0;
      for (size_t i = 0; i < size; ++i) {
        char c = kinds[random() % sizeof kinds];
        if (endsLate && i < size - 1 && (c == '\r' || c == '\n')) c = ' ';
        bytes[i] = c;
      }
      uint64_t spaces = 0;
      const char* found = FindLineEndAndSpaces(bytes.data(), bytes.size(), spaces);
      ASSERT_EQ(found, FindLineEnd(bytes.data(), bytes.size())) << size << " " << round;
      const size_t end = found != nullptr ? static_cast<size_t>(found - bytes.data()) : size;
      uint64_t plain = 0;
      for (size_t i = 0; i < 64; ++i) {
        if (i >= end || bytes[i] == ' ') plain |= uint64_t{1} << i;
      }
      ASSERT_EQ(spaces, plain) << size << " " << round << " end " << end;
    }
  }
}

}  // namespace
}  // namespace vexa::platform
