// The caller's terminal kept in memory and shown as a page: what a terminal does with each byte
// the program sends, and the page's markup, colours, characters and labels.
#include "terminal/HtmlScreen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace vexa::terminal {
namespace {

// The markup between the screen's opening tag (and the line end after it) and its closing tag.
std::string ScreenMarkup(const std::string& page) {
  const std::string open = "<pre class=\"screen\">\n";
  const size_t start = page.find(open);
  const size_t end = page.find("</pre>");
  if (start == std::string::npos || end == std::string::npos) return "(no screen)";
  return page.substr(start + open.size(), end - start - open.size());
}

std::string Shown(const std::string& bytes) {
  HtmlScreen screen;
  screen.Write(bytes);
  return screen.Text();
}

TEST(HtmlScreenTest, AppliesTheBytesAsATerminalDoes) {
  const std::string eighty(80, '=');
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"lines end at CR LF; blanks at line ends and empty last lines are not shown",
       "one  \r\ntwo\r\n\r\n\r\n", "one\ntwo"},
      {"an empty first line stays", "\r\nsecond", "\nsecond"},
      {"the spinner drawn and erased in place leaves no trace",
       "\x1b[1;37m|\b \b/\b \b-\b \bGTNET\x1b[0;32m report|\b \b", "GTNET report"},
      {"the closing colour reset with its erased star", "done\r\n\x1b[37m*\b \b", "done"},
      {"a carriage return alone writes over the line", "abcdef\rXY", "XYcdef"},
      {"a line feed alone keeps the column", "ab\ncd", "ab\n  cd"},
      {"the 81st character wraps", eighty + "x", eighty + "\nx"},
      {"80 characters then a line end make one line", eighty + "\r\nnext", eighty + "\nnext"},
      {"a backspace at the left margin stays there", "\b\bab", "ab"},
      {"a tab goes to the next multiple of eight", "a\tb", "a       b"},
      {"bell and NUL show nothing", std::string("a\a\0b", 4), "ab"},
      {"clear screen and cursor home", "old\r\n\x1b[2J\x1b[Hnew", "new"},
      {"a cursor position, row and column from 1", "\x1b[3;5Hx", "\n\n    x"},
      {"cursor down and left", "ab\x1b[B\x1b[Dc", "ab\n c"},
      {"cursor up and right, with counts", "a\r\n\r\nb\x1b[2A\x1b[3Cc", "a   c\n\nb"},
      {"erase to the end of the line", "abcdef\x1b[3D\x1b[K", "abc"},
      {"erase the whole line", "abcdef\x1b[2K", ""},
      {"erase to the end of the screen", "ab\r\ncd\x1b[A\x1b[D\x1b[J", "a"},
      {"saved and restored cursor", "ab\x1b[s\r\ncd\x1b[uX", "abX\ncd"},
      {"mode sequences with a private marker change nothing", "a\x1b[?25lb\x1b[?7h", "ab"},
      {"other escape pairs are passed over",
       "a\x1b"
       "7b\x1b"
       "8c",
       "abc"},
      {"a cursor move beyond the screen stops at its edge", "\x1b[99;99Hx",
       std::string(24, '\n') + std::string(79, ' ') + "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(c.bytes), c.text) << c.what;
}

TEST(HtmlScreenTest, KeepsTheLinesThatScrollOffTheScreen) {
  std::string bytes;
  std::string expected;
  for (int i = 1; i <= 30; ++i) {
    bytes += "line " + std::to_string(i) + (i < 30 ? "\r\n" : "");
    expected +=
        (i == 6 ? "LINE" : "line") + std::string(" ") + std::to_string(i) + (i < 30 ? "\n" : "");
  }
  // The screen's top is now the sixth line: the cursor's row 1 is there.
  bytes += "\x1b[1;1HLINE";
  EXPECT_EQ(Shown(bytes), expected);
}

TEST(HtmlScreenTest, ASequenceCutBetweenWritesStillCounts) {
  HtmlScreen screen;
  screen.Write("a\x1b");
  screen.Write("[1;3");
  screen.Write("1mb\x1b[");
  screen.Write("0mc");
  EXPECT_EQ(ScreenMarkup(screen.Page({})), "a<span class=\"f12\">b</span>c");
}

TEST(HtmlScreenTest, ColoursBecomeClasses) {
  struct Case {
    std::string bytes;
    std::string markup;
  };
  const Case cases[] = {
      // The heading as the program sends it: intensity and colour, then only what changed.
      {"\x1b[1;36mQuendry\x1b[0;36m #135\x1b[1;31m -\x1b[33m Log",
       "<span class=\"f11\">Quendry </span><span class=\"f3\">#135 </span>"
       "<span class=\"f12\">- </span><span class=\"f14\">Log</span>"},
      // Light grey on black is the screen's own colour: no class.
      {"\x1b[0;37mplain\x1b[1;30mdark", "plain<span class=\"f8\">dark</span>"},
      {"\x1b[31mred\x1b[1mbright\x1b[22mred",
       "<span class=\"f4\">red</span>"
       "<span class=\"f12\">bright</span>"
       "<span class=\"f4\">red</span>"},
      {"\x1b[5;32mblink\x1b[25m!", "<span class=\"f2 k\">blink</span><span class=\"f2\">!</span>"},
      {"\x1b[44m \x1b[49m \x1b[1;33;41mY",
       "<span class=\"b1\"> </span> <span class=\"f14 b4\">Y</span>"},
      {"\x1b[34mblue\x1b[39mgrey\x1b[mgrey", "<span class=\"f1\">blue</span>greygrey"},
      // A foreground colour of blanks does not show: the blanks take no span of their own.
      {"\x1b[32ma\x1b[35m  \x1b[32mb", "<span class=\"f2\">a  b</span>"},
  };
  for (const Case& c : cases) {
    HtmlScreen screen;
    screen.Write(c.bytes);
    EXPECT_EQ(ScreenMarkup(screen.Page({})), c.markup);
  }
}

TEST(HtmlScreenTest, PcCharactersAsUnicodeAndTextEscaped) {
  HtmlScreen screen;
  // Line-drawing characters, the chat's marker (a control character drawn as its glyph), a
  // letter of the PC set, and a caller's name that looks like markup.
  screen.Write("\xDA\xC4\xC5\xB3\xF9\x04\x82 <script>&amp;\"'");
  EXPECT_EQ(ScreenMarkup(screen.Page({})),
            "\u250c\u2500\u253c\u2502\u2219\u2666\u00e9 &lt;script&gt;&amp;amp;&quot;'");
  EXPECT_EQ(screen.Text(), "\u250c\u2500\u253c\u2502\u2219\u2666\u00e9 <script>&amp;\"'");
}

TEST(HtmlScreenTest, NoControlByteReachesThePageWhateverIsSent) {
  std::mt19937 random(21);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    for (int i = 0; i < 400; ++i) {
      // Escapes and sequence bytes more often than chance gives them, so sequences are tried.
      const int pick = byte(random);
      bytes += static_cast<char>(pick < 24 ? 27 : pick < 48 ? '[' : pick < 72 ? ';' : byte(random));
    }
    HtmlScreen screen;
    screen.Write(bytes);
    const std::string markup = ScreenMarkup(screen.Page({}));
    for (unsigned char c : markup) {
      ASSERT_TRUE(c >= 32 || c == '\n') << "byte " << int(c) << " in the page of round " << round;
      ASSERT_NE(c, 127) << "round " << round;
    }
    // Every "<" left is one of the page's own tags.
    for (size_t at = markup.find('<'); at != std::string::npos; at = markup.find('<', at + 1)) {
      ASSERT_TRUE(markup.compare(at, 6, "<span ") == 0 || markup.compare(at, 7, "</span>") == 0)
          << markup.substr(at, 20);
    }
  }
}

TEST(HtmlScreenTest, ThePageNamesTheBoardTheProgramAndTheMoment) {
  HtmlScreen screen;
  screen.Write("report");
  PageLabels labels;
  labels.boardName = "Caf\x82 <b>&\x1b[31m";  // from VEXA.CNF: escaped, its control made "?"
  labels.programTitle = "Quendry's GT utility";
  labels.year = 2026;
  labels.month = 12;
  labels.day = 3;
  labels.hour = 9;
  labels.minute = 5;
  const std::string page = screen.Page(labels);
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(page.find("<title>Caf\u00e9 &lt;b&gt;&amp;?[31m - Quendry's GT utility - VEXA, "
                      "2026-12-03 09:05</title>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<h1>Caf\u00e9 &lt;b&gt;&amp;?[31m</h1>"), std::string::npos);
  EXPECT_NE(page.find("made by VEXA on <time datetime=\"2026-12-03T09:05\">"), std::string::npos);
  EXPECT_EQ(page.find('\x1b'), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
}

}  // namespace
}  // namespace vexa::terminal
