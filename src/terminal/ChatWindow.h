// One framed window of the chat with ANSI: its lines, the typing in it, and the redraw.
#pragma once

#include <array>
#include <string>

namespace vexa::terminal {
struct Screen;
}

namespace vexa::terminal {

constexpr int kChatLines = 9;
constexpr int kChatWidth = 76;

struct ChatWindow {
  int TopRow = 0;
  int WindowColour = 0;
  int CurrentLine = 1;
  int CurrentColumn = 1;
  std::string LeftTitle;                              // at most 30
  std::string RightTitle;                             // at most 30
  std::array<std::string, kChatLines + 1> TextLines;  // [1..9]
};

void InitChatWindow(ChatWindow& window, int topRow, int colour, const std::string& leftTitle,
                    const std::string& rightTitle);
void DrawChatWindow(Screen& screen, const ChatWindow& window);
void RedrawChat(Screen& screen, const ChatWindow& upper, const ChatWindow& lower);
void ChatTypeKey(Screen& screen, ChatWindow& window, int key);
void ChatNewLine(Screen& screen, ChatWindow& window, const std::string& text);

}  // namespace vexa::terminal
