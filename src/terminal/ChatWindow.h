// One framed window of the chat with ANSI: its lines, the typing in it, and the redraw.
#pragma once

#include <array>
#include <string>

namespace vexa {
struct Run;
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
void DrawChatWindow(Run& run, const ChatWindow& window);
void RedrawChat(Run& run, const ChatWindow& upper, const ChatWindow& lower);
void ChatTypeKey(Run& run, ChatWindow& window, int key);
void ChatNewLine(Run& run, ChatWindow& window, const std::string& text);

}  // namespace vexa::terminal
