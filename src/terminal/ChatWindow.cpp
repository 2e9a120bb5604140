// One framed chat window: its frame and titles, its nine lines of text, the typing marker, and
// what a key does to it (word wrap at the right edge, scrolling after the ninth line).
#include <string>

#include "app/Run.h"
#include "terminal/AnsiScreen.h"
#include "terminal/ChatWindow.h"
#include "terminal/Output.h"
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

void MoveToTyping(Run& run, const ChatWindow& window) {
  MoveCursor(run, window.TopRow + window.CurrentLine, window.CurrentColumn + 2);
}

void SayMarker(Run& run, const ChatWindow& window) {
  MoveToTyping(run, window);
  Say(run, kMarkerColour, kMarker);
}

// Writes text over a line that showed `before`, blanking what the shorter text leaves behind.
void SayOver(Run& run, int colour, const std::string& text, const std::string& before) {
  std::string shown = text;
  if (before.size() > text.size()) shown.append(before.size() - text.size(), ' ');
  Say(run, colour, shown);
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

void DrawChatWindow(Run& run, const ChatWindow& window) {
  const OutputState& out = run.output;
  const std::string& h = out.LineHorizontal;
  const std::string& v = out.LineVertical;
  const int colour = window.WindowColour;
  const int fill =
      kChatWidth - 2 - static_cast<int>(window.LeftTitle.size() + window.RightTitle.size());

  MoveCursor(run, window.TopRow, 3);
  Say(run, colour,
      h + window.LeftTitle + text::Replicate(h, fill) + window.RightTitle + h + kTopRight);
  for (int i = 0; i < kChatLines; ++i) {
    CursorLeft(run);
    CursorDown(run);
    Say(run, colour, v);
  }
  MoveCursor(run, window.TopRow, 2);
  Say(run, colour, kTopLeft);
  for (int i = 0; i < kChatLines; ++i) {
    CursorLeft(run);
    CursorDown(run);
    Say(run, colour, v);
  }
  CursorLeft(run);
  CursorDown(run);
  Say(run, colour, kBottomLeft + text::Replicate(h, kChatWidth) + kBottomRight);
  for (int i = 1; i <= kChatLines; ++i) {
    MoveCursor(run, window.TopRow + i, 3);
    Say(run, colour, window.TextLines[i]);
  }
  SayMarker(run, window);
  MoveCursor(run, kParkRow, kParkColumn);
}

void RedrawChat(Run& run, const ChatWindow& upper, const ChatWindow& lower) {
  ClearScreen(run);
  Heading(run, "Chat", false);
  DrawChatWindow(run, upper);
  DrawChatWindow(run, lower);
  MoveCursor(run, kParkRow, 1);
  Say(run, 13, "Control-R");
  Say(run, 5, " Redraw screen");
  MoveCursor(run, kParkRow, kParkColumn);
}

void ChatNewLine(Run& run, ChatWindow& window, const std::string& text) {
  const int colour = window.WindowColour;
  if (window.CurrentLine == kChatLines) {
    for (int i = 1; i < kChatLines; ++i) {
      MoveCursor(run, window.TopRow + i, 3);
      SayOver(run, colour, window.TextLines[i + 1], window.TextLines[i]);
      window.TextLines[i] = window.TextLines[i + 1];
    }
  } else {
    ++window.CurrentLine;
  }
  std::string& line = window.TextLines[window.CurrentLine];
  MoveCursor(run, window.TopRow + window.CurrentLine, 3);
  SayOver(run, colour, text, line);
  line = text;
  window.CurrentColumn = static_cast<int>(text.size()) + 1;
}

void ChatTypeKey(Run& run, ChatWindow& window, int key) {
  MoveToTyping(run, window);
  Say(run, kMarkerColour, " ");
  std::string& line = window.TextLines[window.CurrentLine];
  if (key == kCarriageReturn) {
    ChatNewLine(run, window, "");
  } else if (key == kBackspace) {
    if (window.CurrentColumn != 1) {
      --window.CurrentColumn;
      if (!line.empty()) line.pop_back();
    }
  } else {
    const char typed = static_cast<char>(key);
    MoveToTyping(run, window);
    Say(run, window.WindowColour, std::string(1, typed));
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
        MoveCursor(run, window.TopRow + window.CurrentLine, p + 3);
        Say(run, window.WindowColour, std::string(word.size(), ' '));
      }
      ChatNewLine(run, window, word);
    } else {
      ++window.CurrentColumn;
    }
  }
  SayMarker(run, window);
  MoveCursor(run, kParkRow, kParkColumn);
}

}  // namespace vexa::terminal
