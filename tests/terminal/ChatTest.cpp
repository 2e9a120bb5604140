// The chat: the ANSI screen operations, the framed windows (frame, wrap, scroll, Backspace), the
// whole command with keys from both sides, and the plain two-colour stream without ANSI.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "CallerText.h"
#include "FakePlatform.h"
#include "TempDir.h"
#include "UserRecord.h"
#include "app/ChatCommand.h"
#include "app/Run.h"
#include "terminal/AnsiScreen.h"
#include "terminal/Chat.h"
#include "terminal/ChatWindow.h"
#include "terminal/Output.h"

namespace vexa::terminal {
namespace {

using testing::FakePlatform;
using testing::TempDir;
using testing::Times;

constexpr int kCtrlR = 18;
constexpr int kCtrlZ = 26;

// Keys from both sides in one ordered script, so a test says which side typed what, when.
class ChatPlatform : public FakePlatform {
 public:
  std::deque<std::pair<bool, int>> script;  // (from the local keyboard, key)
  bool lineDropsAtEnd = false;

  void Local(std::string_view typed) {
    for (unsigned char c : typed) script.emplace_back(true, c);
  }
  void Remote(std::string_view typed) {
    for (unsigned char c : typed) script.emplace_back(false, c);
  }
  bool RemoteInputReady() override { return !script.empty() && !script.front().first; }
  int ReadRemoteKey() override { return Next(false); }
  bool RemoteInputEnded() override { return lineDropsAtEnd && script.empty(); }
  bool LocalKeyPressed() override { return !script.empty() && script.front().first; }
  int ReadLocalKey() override { return Next(true); }

 private:
  int Next(bool local) {
    if (script.empty() || script.front().first != local) return platform::kNoKey;
    const int key = script.front().second;
    script.pop_front();
    return key;
  }
};

// An 80 x 25 screen that plays back what was sent: either the caller's ANSI stream or the
// fake's local-screen marks ("{row,col}", "{clear}", "{down}", "{left}", "{colour}").
class Screen {
 public:
  Screen() { Clear(); }

  void PlayAnsi(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] != '\x1b') {
        Put(bytes[i]);
        continue;
      }
      size_t end = i + 2;
      while (end < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[end]))) ++end;
      const std::string parameters(bytes.substr(i + 2, end - i - 2));
      Command(bytes[end], parameters);
      i = end;
    }
  }
  void PlayLocal(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] != '{') {
        Put(bytes[i]);
        continue;
      }
      const size_t end = bytes.find('}', i);
      const std::string mark(bytes.substr(i + 1, end - i - 1));
      if (mark == "clear") {
        Command('J', "2");
        Command('H', "");  // the local screen homes the cursor when it clears
      } else if (mark == "down") {
        Command('B', "");
      } else if (mark == "left") {
        Command('D', "");
      } else if (mark.find(',') != std::string::npos) {
        Command('H', std::string(mark).replace(mark.find(','), 1, ";"));
      }
      i = end;
    }
  }
  // Row r (from 1), columns from..to (from 1), as shown.
  std::string Row(int r, int from = 1, int to = 80) const {
    return rows_[r - 1].substr(from - 1, to - from + 1);
  }
  // The window text of line i: columns 3 to 78 of the row, trailing spaces taken off.
  std::string Text(int row) const {
    std::string text = Row(row, 3, 78);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  int row = 1;
  int column = 1;

 private:
  void Clear() { rows_.assign(25, std::string(80, ' ')); }
  void Put(char c) {
    if (c == '\r') {
      column = 1;
    } else if (c == '\n') {
      ++row;
    } else if (row >= 1 && row <= 25 && column >= 1 && column <= 80) {
      rows_[row - 1][column - 1] = c;
      ++column;
    }
  }
  void Command(char command, const std::string& parameters) {
    if (command == 'H') {
      const size_t semicolon = parameters.find(';');
      row = parameters.empty() ? 1 : std::stoi(parameters.substr(0, semicolon));
      column = parameters.empty() ? 1 : std::stoi(parameters.substr(semicolon + 1));
    } else if (command == 'J') {
      Clear();  // as xterm, PuTTY and tmux do: the cursor stays where it was
    } else if (command == 'B') {
      ++row;
    } else if (command == 'D') {
      --column;
    }
  }
  std::vector<std::string> rows_;
};

struct ChatRun {
  TempDir bbs;
  ChatPlatform host;
  Run run{host, {}};

  ChatRun() {
    run.screen.title = "T";
    run.options.door = true;
    run.screen.output.LocalCall = false;
    run.screen.output.AnsiOn = true;
    run.caller.CallerName = "Jane Caller";
    run.caller.SessionRead = true;
    run.settings.BoardName = "The Board";
    run.bbs.SysopFilePath = bbs.File("SYSOP.BBS");
    run.bbs.UserFilePath = bbs.File("USER.CTL");
    bbs.Write("SYSOP.BBS", "first\r\nsecond\r\nSam Sysop\r\n");
    bbs.Write("USER.CTL", testing::UserRecord({.name = "Jane Caller", .location = "Springfield"}));
  }

  // The caller's screen as it stood after the first `end` bytes of output.
  Screen CallerScreen(size_t end = std::string::npos) const {
    Screen screen;
    screen.PlayAnsi(std::string_view(host.output).substr(0, end));
    return screen;
  }
  Screen LocalScreen(size_t end = std::string::npos) const {
    Screen screen;
    screen.PlayLocal(std::string_view(host.local).substr(0, end));
    return screen;
  }
};

TEST(AnsiScreen, SendsSequencesAndMovesTheLocalScreen) {
  ChatRun chat;
  ClearScreen(chat.run.screen);
  CursorDown(chat.run.screen);
  CursorLeft(chat.run.screen);
  MoveCursor(chat.run.screen, 24, 80);
  MoveCursor(chat.run.screen, 2, 3);
  EXPECT_EQ(chat.host.output, "\x1b[2J\x1b[H\x1b[B\x1b[D\x1b[24;80H\x1b[2;3H");
  EXPECT_EQ(chat.host.local, "{clear}{down}{left}{24,80}{2,3}");
}

TEST(AnsiScreen, LocalCallerOrNoDoorLeavesTheLocalScreenAlone) {
  for (const bool door : {false, true}) {
    ChatRun chat;
    chat.run.options.door = door;
    chat.run.screen.output.LocalCall = door;  // door with a local caller, or no door at all
    ClearScreen(chat.run.screen);
    MoveCursor(chat.run.screen, 5, 7);
    EXPECT_EQ(chat.host.output, "\x1b[2J\x1b[H\x1b[5;7H");
    EXPECT_EQ(chat.host.local, "");
  }
}

TEST(ChatWindow, DrawsFrameTitlesLinesAndMarkerByteForByte) {
  ChatRun chat;
  UseAsciiLines(chat.run.screen);
  chat.run.screen.output.WrapOn = false;  // as the chat has it
  ChatWindow window;
  InitChatWindow(window, 2, 4, "Sam", "Board");
  window.TextLines[2] = "hi";
  window.CurrentLine = 2;
  window.CurrentColumn = 3;
  DrawChatWindow(chat.run.screen, window);

  std::string expected = "\x1b[2;3H\x1b[0;31m-Sam" + Times("-", 66) + "Board-\xBF";
  expected += Times("\x1b[D\x1b[B|", 9);
  expected += "\x1b[2;2H\xDA";
  expected += Times("\x1b[D\x1b[B|", 9);
  expected += "\x1b[D\x1b[B\xC0" + Times("-", 76) + "\xD9";
  for (int i = 1; i <= 9; ++i) {
    expected += "\x1b[" + std::to_string(2 + i) + ";3H";
    if (i == 2) expected += "hi";
  }
  expected += "\x1b[4;5H\x1b[34m\x04\x1b[24;80H";
  EXPECT_EQ(chat.host.output, expected);

  // The local screen shows the same frame.
  const Screen local = chat.LocalScreen();
  EXPECT_EQ(local.Row(2, 2, 79), "\xDA-Sam" + Times("-", 66) + "Board-\xBF");
  EXPECT_EQ(local.Row(7, 2, 2) + local.Row(7, 79, 79), "||");
  EXPECT_EQ(local.Row(12, 2, 79), "\xC0" + Times("-", 76) + "\xD9");
  EXPECT_EQ(local.Row(4, 3, 5), "hi\x04");
}

TEST(ChatWindow, LongTitlesLeaveFourteenLineCharactersAndAreCutAndFiltered) {
  ChatRun chat;
  chat.run.screen.output.WrapOn = false;
  ChatWindow window;
  InitChatWindow(window, 13, 2, std::string(30, 'L') + "overflow",
                 "R\x1b[2J" + std::string(27, 'r'));
  EXPECT_EQ(window.LeftTitle, std::string(30, 'L'));
  EXPECT_EQ(window.RightTitle, "R?[2J" + std::string(25, 'r'));
  DrawChatWindow(chat.run.screen, window);
  const Screen screen = chat.CallerScreen();
  EXPECT_EQ(screen.Row(13, 2, 79),
            "\xDA\xC4" + std::string(30, 'L') + Times("\xC4", 14) + window.RightTitle + "\xC4\xBF");
}

// Types text into a fresh upper window drawn on a clear screen.
struct TypedWindow {
  ChatRun chat;
  ChatWindow window;
  explicit TypedWindow(const std::string& typed) {
    chat.run.screen.output.WrapOn = false;  // as the chat has it
    InitChatWindow(window, 2, 4, "Sam", "Board");
    DrawChatWindow(chat.run.screen, window);
    for (unsigned char c : typed) ChatTypeKey(chat.run.screen, window, c == '\n' ? 13 : c);
  }
};

TEST(ChatWindow, WrapsTheLastWordOfAFullLine) {
  struct Case {
    std::string typed;
    std::string firstLine;
    std::string secondLine;
  };
  const std::string seventy(70, 'a');
  const Case cases[] = {
      // a word crosses the edge: it moves down and typing goes on after it
      {seventy + " bcdefXY", seventy, "bcdefXY"},
      // the 76th character is a space: the new line starts empty
      {seventy + " bcd  Z", seventy + " bcd ", "Z"},
      // no space at all: the line stays whole and typing goes on at the next line
      {std::string(76, 'w') + "xy", std::string(76, 'w'), "xy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TypedWindow typed(c.typed);
    EXPECT_EQ(typed.window.TextLines[1], c.firstLine);
    EXPECT_EQ(typed.window.TextLines[2], c.secondLine);
    EXPECT_EQ(typed.window.CurrentLine, 2);
    EXPECT_EQ(typed.window.CurrentColumn, static_cast<int>(c.secondLine.size()) + 1);
    for (const Screen& screen : {typed.chat.CallerScreen(), typed.chat.LocalScreen()}) {
      EXPECT_EQ(screen.Row(3, 3, 78), c.firstLine + std::string(76 - c.firstLine.size(), ' '));
      EXPECT_EQ(screen.Text(4), c.secondLine + "\x04");
      EXPECT_EQ(screen.row, 24);
      EXPECT_EQ(screen.column, 80);
    }
  }
}

TEST(ChatWindow, NinthEnterScrollsAndBlanksWhatLongerLinesLeft) {
  // Lines of falling length, so each scrolled line must blank the tail of the one before.
  std::string typed;
  for (int i = 1; i <= 10; ++i) typed += std::string(12 - i, 'a' + i - 1) + "\n";
  TypedWindow t(typed + "end");
  for (int i = 1; i <= 8; ++i) {
    const std::string expected(12 - (i + 2), 'a' + i + 1);
    EXPECT_EQ(t.window.TextLines[i], expected) << i;
    EXPECT_EQ(t.chat.CallerScreen().Text(2 + i), expected) << i;
    EXPECT_EQ(t.chat.LocalScreen().Text(2 + i), expected) << i;
  }
  EXPECT_EQ(t.window.TextLines[9], "end");
  EXPECT_EQ(t.window.CurrentLine, 9);
  EXPECT_EQ(t.chat.CallerScreen().Text(11), "end\x04");
  // The frame below the text is untouched by the scroll.
  EXPECT_EQ(t.chat.CallerScreen().Row(12, 2, 2), "\xC0");
}

TEST(ChatWindow, BackspaceRemovesOneCharacterButNeverJoinsLines) {
  TypedWindow t("ab\b\bX\nc\b\b\b");
  EXPECT_EQ(t.window.TextLines[1], "X");
  EXPECT_EQ(t.window.TextLines[2], "");
  EXPECT_EQ(t.window.CurrentLine, 2);
  EXPECT_EQ(t.window.CurrentColumn, 1);
  const Screen screen = t.chat.CallerScreen();
  EXPECT_EQ(screen.Text(3), "X");
  EXPECT_EQ(screen.Text(4), "\x04");
}

TEST(RunChat, WithoutDoorOrWhyGivesTheDoorMessageOnly) {
  ChatRun chat;
  chat.run.options.door = false;
  chat.host.Local("x\x1a");
  app::Chat(chat.run);
  EXPECT_EQ(chat.host.output, "\x1b[1;31mChat not available without \"door\" parameter!\r\n");
  EXPECT_EQ(chat.host.script.size(), 2u);  // no key was read
  EXPECT_FALSE(chat.run.users.SysopNameLoaded);
}

TEST(RunChat, SplitScreenTakesKeysFromBothSidesAndRedrawsBoth) {
  ChatRun chat;
  chat.host.Local("Hello");
  chat.host.Remote(std::string("Hi\x1a") + "!\x01\x7f");  // caller's Ctrl-Z and controls: ignored
  chat.host.Local("\r");
  chat.host.Remote("\r\x82");
  chat.host.Remote(std::string(1, kCtrlR));
  chat.host.Local(std::string(1, kCtrlZ) + "after");
  app::Chat(chat.run);

  // Everything after the local Ctrl-Z stays unread.
  EXPECT_EQ(chat.host.script.size(), 5u);
  EXPECT_TRUE(chat.run.screen.output.WrapOn);
  const std::string& out = chat.host.output;
  const size_t finalClear = out.rfind("\x1b[2J");
  const size_t redraw = out.rfind("\x1b[2J", finalClear - 1);
  ASSERT_NE(redraw, std::string::npos);
  EXPECT_NE(redraw, out.find("\x1b[2J"));  // Ctrl-R drew the screen a second time
  EXPECT_NE(out.substr(finalClear).find("Chat complete"), std::string::npos);

  // The redraw alone rebuilds both windows from their memory, on both screens.
  Screen caller;
  caller.PlayAnsi(out.substr(redraw, finalClear - redraw));
  const size_t localFinal = chat.host.local.rfind("{clear}");
  const size_t localRedraw = chat.host.local.rfind("{clear}", localFinal - 1);
  Screen local;
  local.PlayLocal(chat.host.local.substr(localRedraw, localFinal - localRedraw));
  for (const Screen* screen : {&caller, &local}) {
    EXPECT_EQ(screen->Row(1, 1, 13), "T #135 - Chat");
    EXPECT_EQ(screen->Row(2, 2, 13), "\xDA\xC4Sam Sysop\xC4");
    EXPECT_EQ(screen->Row(2, 67, 79), "\xC4\xC4The Board\xC4\xBF");
    EXPECT_EQ(screen->Text(3), "Hello");
    EXPECT_EQ(screen->Text(4), "\x04");
    EXPECT_EQ(screen->Row(13, 2, 15), "\xDA\xC4Jane Caller\xC4");
    EXPECT_EQ(screen->Row(13, 66, 79), "\xC4Springfield\xC4\xBF");
    EXPECT_EQ(screen->Text(14), "Hi!");
    EXPECT_EQ(screen->Text(15), "\x82\x04");
    EXPECT_EQ(screen->Row(24, 1, 23), "Control-R Redraw screen");
    EXPECT_EQ(screen->row, 24);
    EXPECT_EQ(screen->column, 80);
  }
}

TEST(RunChat, CallerNotInUserFileGetsAnEmptyRightTitle) {
  ChatRun chat;
  chat.run.caller.CallerName = "Someone Else";
  chat.host.Local(std::string(1, kCtrlZ));
  app::Chat(chat.run);
  const Screen screen = chat.CallerScreen(chat.host.output.rfind("\x1b[2J"));
  EXPECT_EQ(screen.Row(13, 2, 79), "\xDA\xC4Someone Else" + Times("\xC4", 62) + "\xC4\xBF");
}

TEST(RunChat, ExtendedKeysTypeNothingFromEitherSide) {
  constexpr int kUp = platform::ExtendedKey(72);
  constexpr int kF1 = platform::ExtendedKey(59);
  struct Case {
    std::vector<std::pair<bool, std::vector<int>>> keys;  // (local, keys)
    const char* upper;
    const char* lower;
  };
  const Case cases[] = {
      {{{true, {'a', kUp, kF1, 'b'}}}, "ab", ""},
      // the cursor keys of a caller at a terminal, as its decoder gives them
      {{{false, {'a', kUp, kF1, 'b'}}}, "", "ab"},
      // a NUL from the caller is ignored and takes no other key with it
      {{{false, {0}}, {true, {'x'}}, {false, {'b'}}}, "x", "b"},
      {{{false, {'a', 0, 'H', 0, 'P', 'b'}}}, "", "aHPb"},
  };
  for (const Case& c : cases) {
    ChatRun chat;
    for (const auto& [local, keys] : c.keys) {
      for (int key : keys) chat.host.script.emplace_back(local, key);
    }
    chat.host.Local(std::string(1, kCtrlZ));
    app::Chat(chat.run);
    const Screen screen = chat.CallerScreen(chat.host.output.rfind("\x1b[2J"));
    // Each window shows its text and its own marker after it.
    EXPECT_EQ(screen.Text(3), std::string(c.upper) + "\x04") << c.upper;
    EXPECT_EQ(screen.Text(14), std::string(c.lower) + "\x04") << c.lower;
  }
}

TEST(RunChat, EndsWhenTheCallersLineDrops) {
  ChatRun chat;
  chat.host.lineDropsAtEnd = true;
  chat.host.Remote("bye");
  app::Chat(chat.run);
  EXPECT_TRUE(chat.run.screen.input.CallerGone);
  EXPECT_TRUE(chat.run.screen.output.WrapOn);
  const std::string& out = chat.host.output;
  // After the final clear the heading stands on the top line, not wrapped onto a second one.
  const size_t finalClear = out.rfind("\x1b[2J");
  EXPECT_LT(out.find("Chat complete", finalClear), out.find("\r\n", finalClear));
  EXPECT_EQ(chat.CallerScreen(out.rfind("\x1b[2J")).Text(14), "bye\x04");
}

TEST(RunChat, WithoutAnsiBothSidesShareOneStreamInTwoColours) {
  ChatRun chat;
  chat.run.screen.output.AnsiOn = false;
  chat.host.lineDropsAtEnd = false;
  chat.host.Local("ab");
  chat.host.Remote("c\x01\x1a\r\b\xB0");
  chat.host.Local(std::string(1, kCtrlZ));
  app::Chat(chat.run);
  EXPECT_EQ(chat.host.output,
            "T #135 - Start chatting...\r\nabc\r\n\b\xB0\r\nT #135 - Chat complete\r\n\r\n");
  // Colours reach only the local screen: the sysop's keys in red, the caller's in cyan.
  EXPECT_NE(chat.host.local.find("{4}a{4}b{3}c\r\n{3}\b{3}\xB0"), std::string::npos)
      << chat.host.local;
  // Neither the user file nor a framed screen is used.
  EXPECT_FALSE(chat.run.users.UserFileLoaded);
}

TEST(RunChat, WithWhyButNoDoorCtrlZOnStandardInputEndsIt) {
  ChatRun chat;
  chat.run.options.door = false;
  chat.run.options.whyQuery = true;
  chat.run.screen.output.AnsiOn = false;
  chat.host.Remote(
      "ab\x1a"
      "cd");
  app::Chat(chat.run);
  EXPECT_EQ(chat.host.output, "T #135 - Start chatting...\r\nab\r\nT #135 - Chat complete\r\n\r\n");
  EXPECT_EQ(chat.host.script.size(), 2u);
}

}  // namespace
}  // namespace vexa::terminal

namespace vexa::terminal {
namespace {

TEST(RunChat, WithoutALocalKeyboardCtrlZOnStandardInputEndsIt) {
  ChatRun chat;
  chat.run.options.door = true;
  chat.host.hasLocalKeyboard = false;
  chat.run.screen.output.AnsiOn = false;
  chat.host.Remote(
      "ab\x1a"
      "cd");
  app::Chat(chat.run);
  EXPECT_NE(chat.host.output.find("ab\r\n"), std::string::npos);
  EXPECT_NE(chat.host.output.find("Chat complete"), std::string::npos);
  EXPECT_EQ(chat.host.script.size(), 2u);  // "cd" is still waiting: the chat ended at Ctrl-Z
}

}  // namespace
}  // namespace vexa::terminal
