// One framed chat window: its frame and titles, its nine lines of text, the typing marker, and
// what a key does to it (word wrap at the right edge, scrolling after the ninth line).
#include <string>

#include "terminal/AnsiScreen.h"
#include "terminal/ChatWindow.h"
#include "terminal/Output.h"
#include "terminal/Screen.h"
#include "text/Text.h"

namespace vexa::terminal {

namespace {

constexpr int kTitleLength = 30;
constexpr int kMarkerColour = 1;
constexpr int kParkRow = 24;
constexpr int kParkColumn = 80;
const std::string kMarker = "\x04";
const std::string kTopLeft = "\xDA";
const std::string kTopRight = "\xBF";
const std::string kBottomLeft = "\xC0";
const std::string kBottomRight = "\xD9";

void MoveToTyping(Screen& screen, const ChatWindow& window) {
  MoveCursor(screen, window.TopRow + window.CurrentLine, window.CurrentColumn + 2);
}

void SayMarker(Screen& screen, const ChatWindow& window) {
  MoveToTyping(screen, window);
  Say(screen, kMarkerColour, kMarker);
}

// Writes text over a line that showed `before`, blanking what the shorter text leaves behind.
void SayOver(Screen& screen, int colour, const std::string& text, const std::string& before) {
  std::string shown = text;
  if (before.size() > text.size()) shown.append(before.size() - text.size(), ' ');
  Say(screen, colour, shown);
}

}  // namespace

void InitChatWindow(ChatWindow& window, int topRow, int colour, const std::string& leftTitle,
                    const std::string& rightTitle) {
  window.TopRow = topRow;
  window.WindowColour = colour;
  window.CurrentLine = 1;
  window.CurrentColumn = 1;
  // Titles come from the BBS's files: cut to the field and kept free of control characters.
  window.LeftTitle = text::Printable(text::Cut(leftTitle, kTitleLength));
  window.RightTitle = text::Printable(text::Cut(rightTitle, kTitleLength));
  for (std::string& line : window.TextLines) line.clear();
}

void DrawChatWindow(Screen& screen, const ChatWindow& window) {
  const OutputState& out = screen.output;
  const std::string& h = out.LineHorizontal;
  const std::string& v = out.LineVertical;
  const int colour = window.WindowColour;
  const int fill =
      kChatWidth - 2 - static_cast<int>(window.LeftTitle.size() + window.RightTitle.size());

  MoveCursor(screen, window.TopRow, 3);
  Say(screen, colour,
      h + window.LeftTitle + text::Replicate(h, fill) + window.RightTitle + h + kTopRight);
  for (int i = 0; i < kChatLines; ++i) {
    CursorLeft(screen);
    CursorDown(screen);
    Say(screen, colour, v);
  }
  MoveCursor(screen, window.TopRow, 2);
  Say(screen, colour, kTopLeft);
  for (int i = 0; i < kChatLines; ++i) {
    CursorLeft(screen);
    CursorDown(screen);
    Say(screen, colour, v);
  }
  CursorLeft(screen);
  CursorDown(screen);
  Say(screen, colour, kBottomLeft + text::Replicate(h, kChatWidth) + kBottomRight);
  for (int i = 1; i <= kChatLines; ++i) {
    MoveCursor(screen, window.TopRow + i, 3);
    Say(screen, colour, window.TextLines[i]);
  }
  SayMarker(screen, window);
  MoveCursor(screen, kParkRow, kParkColumn);
}

void RedrawChat(Screen& screen, const ChatWindow& upper, const ChatWindow& lower) {
  ClearScreen(screen);
  Heading(screen, "Chat", false);
  DrawChatWindow(screen, upper);
  DrawChatWindow(screen, lower);
  MoveCursor(screen, kParkRow, 1);
  Say(screen, 13, "Control-R");
  Say(screen, 5, " Redraw screen");
  MoveCursor(screen, kParkRow, kParkColumn);
}

void ChatNewLine(Screen& screen, ChatWindow& window, const std::string& text) {
  const int colour = window.WindowColour;
  if (window.CurrentLine == kChatLines) {
    for (int i = 1; i < kChatLines; ++i) {
      MoveCursor(screen, window.TopRow + i, 3);
      SayOver(screen, colour, window.TextLines[i + 1], window.TextLines[i]);
      window.TextLines[i] = window.TextLines[i + 1];
    }
  } else {
    ++window.CurrentLine;
  }
  std::string& line = window.TextLines[window.CurrentLine];
  MoveCursor(screen, window.TopRow + window.CurrentLine, 3);
  SayOver(screen, colour, text, line);
  line = text;
  window.CurrentColumn = static_cast<int>(text.size()) + 1;
}

void ChatTypeKey(Screen& screen, ChatWindow& window, int key) {
  MoveToTyping(screen, window);
  Say(screen, kMarkerColour, " ");
  std::string& line = window.TextLines[window.CurrentLine];
  if (key == kCarriageReturn) {
    ChatNewLine(screen, window, "");
  } else if (key == kBackspace) {
    if (window.CurrentColumn != 1) {
      --window.CurrentColumn;
      if (!line.empty()) line.pop_back();
    }
  } else {
    const char typed = static_cast<char>(key);
    MoveToTyping(screen, window);
    Say(screen, window.WindowColour, std::string(1, typed));
    line += typed;
    if (window.CurrentColumn >= kChatWidth) {
      // The line is full: the word after its last space moves to the next line. A line with
      // no space at all stays as it is and typing goes on at the start of the next line.
      const size_t space = line.rfind(' ');
      std::string word;
      if (space != std::string::npos) {
        const int p = static_cast<int>(space) + 1;
        word = line.substr(space + 1);
        line.erase(space);
        MoveCursor(screen, window.TopRow + window.CurrentLine, p + 3);
        Say(screen, window.WindowColour, std::string(word.size(), ' '));
      }
      ChatNewLine(screen, window, word);
    } else {
      ++window.CurrentColumn;
    }
  }
  SayMarker(screen, window);
  MoveCursor(screen, kParkRow, kParkColumn);
}

}  // namespace vexa::terminal
