// Terminal key sequences to PC keys.
#include "platform/KeyDecoder.h"

#include <gtest/gtest.h>

#include "platform/Platform.h"

namespace vexa::platform {
namespace {

constexpr int E(int scanCode) {
  return ExtendedKey(scanCode);
}

std::vector<int> Keys(KeyDecoder& decoder) {
  std::vector<int> keys;
  while (decoder.HasKey()) keys.push_back(decoder.Take());
  return keys;
}

std::vector<int> Decode(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes);
  return Keys(decoder);
}

TEST(KeyDecoderTest, ExtendedKeys) {
  using V = std::vector<int>;
  struct Case {
    std::string bytes;
    V keys;
  };
  const Case cases[] = {
      {"\x1b[A", V{E(72)}},
      {"\x1b[B", V{E(80)}},
      {"\x1b[D", V{E(75)}},
      {"\x1b[C", V{E(77)}},
      {"\x1bOA", V{E(72)}},
      {"\x1b[H", V{E(71)}},
      {"\x1b[F", V{E(79)}},
      {"\x1b[1~", V{E(71)}},
      {"\x1b[4~", V{E(79)}},
      {"\x1b[7~", V{E(71)}},
      {"\x1b[8~", V{E(79)}},
      {"\x1b[5~", V{E(73)}},
      {"\x1b[6~", V{E(81)}},
      {"\x1b[2~", V{E(82)}},
      {"\x1b[3~", V{E(83)}},
      {"\x1bOP", V{E(59)}},
      {"\x1bOS", V{E(62)}},
      {"\x1b[11~", V{E(59)}},
      {"\x1b[15~", V{E(63)}},
      {"\x1b[17~", V{E(64)}},
      {"\x1b[21~", V{E(68)}},
      {"\x1b[[A", V{E(59)}},
      {"\x1b[[E", V{E(63)}},
      {"\x1b[1;5A", V{E(72)}},
      // Keys and sequences run together, as a block read delivers them.
      {"a\x1b[Ab\r", V{'a', E(72), 'b', 13}},
      // Backspace as terminals send it is the PC's 8.
      {"\x7f", V{127}},  // passed on as it is: the platform makes it backspace
      // A sequence for a key the PC lacks is passed over whole.
      {"\x1b[99~x", V{'x'}},
      // Escape before an ordinary key: both stand.
      {"\x1bx", V{27, 'x'}},
      // Ctrl-@ sends NUL: the PC's extended key of scan code 3.
      {std::string("\0z", 2), V{E(3), 'z'}},
      {std::string("\x1b\0", 2), V{27, E(3)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.bytes.substr(1);
}

TEST(KeyDecoderTest, LoneEscapeWaitsThenStands) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_TRUE(decoder.Waiting());
  decoder.Expire();
  EXPECT_EQ(Keys(decoder), std::vector<int>{27});
  EXPECT_FALSE(decoder.Waiting());
}

TEST(KeyDecoderTest, SequenceSplitAcrossReads) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[");
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed("1");
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed("7~z");
  EXPECT_EQ(Keys(decoder), (std::vector<int>{E(64), 'z'}));
  // An unfinished sequence that times out is the escape and the bytes as typed.
  decoder.Feed("\x1b[");
  decoder.Expire();
  EXPECT_EQ(Keys(decoder), (std::vector<int>{27, '['}));
}

}  // namespace
}  // namespace vexa::platform
