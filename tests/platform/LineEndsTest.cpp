// The line-end search finds the first CR or LF, on either side of the vector stretches.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vexa::platform
