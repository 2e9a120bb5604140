// PC characters as UTF-8, and the colours and moves of the local screen.
#include "platform/Cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/LocalScreen.h"

namespace vexa::platform {
namespace {

TEST(Cp437Test, SpotChecks) {
  struct Case {
    unsigned char c;
    const char* utf8;
  };
  const Case cases[] = {
      {'A', "A"},      {4, "\u2666"},  // the chat's cursor marker
      {127, "\u2302"}, {128, "\u00c7"}, {130, "\u00e9"}, {158, "\u20a7"}, {171, "\u00bd"},
      {176, "\u2591"}, {179, "\u2502"}, {191, "\u2510"}, {192, "\u2514"}, {196, "\u2500"},
      {197, "\u253c"}, {201, "\u2554"}, {205, "\u2550"}, {217, "\u2518"}, {218, "\u250c"},
      {219, "\u2588"}, {224, "\u03b1"}, {225, "\u00df"}, {249, "\u2219"}, {250, "\u00b7"},
      {254, "\u25a0"}, {255, "\u00a0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUtf8(c.c), c.utf8) << int(c.c);
}

TEST(Cp437Test, ControlCharactersOnlyDrawnOnTheLocalScreen) {
  const std::string text = "\x1b[1;31m\xc4\x04\r\n\x07";
  std::string line;
  AppendAsUtf8(line, text, ControlGlyphs::kKeep);
  EXPECT_EQ(line, "\x1b[1;31m\u2500\x04\r\n\x07");
  std::string screen;
  AppendAsUtf8(screen, text, ControlGlyphs::kDraw);
  EXPECT_EQ(screen, "\x1b[1;31m\u2500\u2666\r\n\x07");
}

TEST(Utf8KeysTest, EachTypedCharacterIsOnePcCharacter) {
  struct Case {
    std::vector<std::string> reads;  // as the bytes arrive
    std::string pc;
    bool expire = false;  // nothing more comes
  };
  const Case cases[] = {
      {{"a\xc3\xa9\xc3\xbc\xc2\xa3\r"}, "a\x82\x81\x9c\r"},  // é ü £
      {{"\xe2\x94", "\x80", "x"}, "\xc4x"},                  // ─ split across reads
      {{"\xe2\x82\xac\xf0\x9f\x98\x80"}, "??"},              // € and an emoji: no PC form
      {{"\xe2\x99\xaa\xe2\x98\xba"}, "??"},  // the glyphs of 13 and 1 are not Enter or Ctrl-A
      {{"\xe2\x88\x99\xc2\xb7\xc2\xa0"}, "\xf9\xfa\xff"},
      {{"\x80\xff\xc0\xaf"}, "????"},  // bytes that begin no character; an overlong "/"
      {{"\xed\xa0\x80"}, "?"},         // a surrogate
      {{"\xc3", "z"}, "?z"},           // cut short by an ordinary key
      {{"\xc3\x1b[A"}, "?\x1b[A"},     // escape sequences pass
      {{"\xe2\x94"}, "?", true},       // cut short by the end
  };
  for (const Case& c : cases) {
    Utf8Keys keys;
    std::string pc;
    for (const std::string& read : c.reads) keys.Feed(read, pc);
    EXPECT_EQ(keys.Waiting(), c.expire) << c.pc;
    if (c.expire) keys.Expire(pc);
    EXPECT_EQ(pc, c.pc);
    EXPECT_FALSE(keys.Waiting());
  }
}

TEST(LocalScreenTest, FileCapturesBytesAndSequences) {
  vexa::testing::TempDir dir;
  {
    LocalScreen screen;
    screen.Open(dir.File("console").c_str());
    ASSERT_TRUE(screen.IsOpen());
    EXPECT_FALSE(screen.IsTerminal());
    screen.SetColour(1);
    screen.Write("\xc4\x04");
    screen.SetColour(14);
    screen.ClearScreen();
    screen.MoveCursor(24, 80);
    screen.CursorDown();
    screen.CursorLeft();
  }
  // A file is no terminal: PC bytes go out unchanged. Blue is ANSI 4, yellow is bold brown.
  EXPECT_EQ(dir.Read("console"),
            "\x1b[0;34m\xc4\x04\x1b[1;33m\x1b[2J\x1b[H\x1b[24;80H\x1b[B\x1b[D");
}

TEST(LocalScreenTest, ColoursInPcOrder) {
  const char* expected[16] = {"0;30", "0;34", "0;32", "0;36", "0;31", "0;35", "0;33", "0;37",
                              "1;30", "1;34", "1;32", "1;36", "1;31", "1;35", "1;33", "1;37"};
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(LocalScreen::ColourSequence(colour), std::string("\x1b[") + expected[colour] + "m");
  }
}

TEST(LocalScreenTest, EmptySettingMeansNoScreen) {
  LocalScreen screen;
  screen.Open("");
  EXPECT_FALSE(screen.IsOpen());
  screen.Write("x");  // does nothing
}

}  // namespace
}  // namespace vexa::platform
