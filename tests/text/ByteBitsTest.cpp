// The bits of the bytes that are a character, eight and sixteen at a time, against a look at each
// byte: bytes with the high bit set, the character's neighbours, zero bytes and 255 among them.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/ByteBits.h"

namespace vexa::text {
namespace {

TEST(ByteBits, EachBitIsItsBytesComparison) {
  const std::string alphabet(
      "  __\x00\x01\x1f!^`\x7f\x80\xa0\xdf\xff"
      "a",
      16);
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    char bytes[16];
    for (char& b : bytes) b = alphabet[random() % alphabet.size()];
    for (const char c : {' ', '_', '\0', '\x80', '\xa0', '\xff', '\x7f'}) {
      uint32_t each = 0;
      for (int at = 0; at < 16; ++at) each |= static_cast<uint32_t>(bytes[at] == c) << at;
      EXPECT_EQ(BitsOf16(bytes, c), each) << i << " " << int(c);
      EXPECT_EQ(BitsOf8(bytes, c), each & 0xFF) << i << " " << int(c);
      EXPECT_EQ(BitsOf8(bytes + 8, c), each >> 8) << i << " " << int(c);
    }
  }
}

TEST(ByteBits, EightBytesPutsTheFirstInTheLowByte) {
  EXPECT_EQ(EightBytes("\x01\x02\x03\x04\x05\x06\x07\x88"), uint64_t{0x8807060504030201});
}

}  // namespace
}  // namespace vexa::text
