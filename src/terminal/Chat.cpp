// The "chat" command: the sysop at the local keyboard and the caller on the line type to each
// other until the sysop presses Ctrl-Z (or the caller's line drops, or a file of keys runs out).
#include <string>

#include "platform/Platform.h"
#include "terminal/AnsiScreen.h"
#include "terminal/Chat.h"
#include "terminal/ChatWindow.h"
#include "terminal/Input.h"
#include "terminal/Output.h"
#include "terminal/Screen.h"

namespace vexa::terminal {

namespace {

constexpr int kCtrlR = 18;
constexpr int kCtrlZ = 26;
constexpr int kUpperTop = 2;
constexpr int kUpperColour = 4;
constexpr int kLowerTop = 13;
constexpr int kLowerColour = 2;
constexpr int kSysopStreamColour = 4;
constexpr int kCallerStreamColour = 3;

// Keys that are typed into the chat: printable characters (PC characters 128-255 included),
// Backspace and Enter. DEL, the other control codes and the extended keys are passed over.
bool Typeable(int key) {
  return (key >= 32 && key != 127 && key <= 255) || key == kBackspace || key == kCarriageReturn;
}

}  // namespace

void RunChat(Screen& screen, ChatParties& parties) {
  if (!screen.door && !screen.whyQuery) {
    Say(screen, 12, "Chat not available without \"door\" parameter!");
    NewLine(screen);
    return;
  }
  parties.Find();

  const bool split = screen.output.AnsiOn;
  ChatWindow upper;
  ChatWindow lower;
  if (split) {
    screen.output.WrapOn = false;
    const std::string location = parties.CallerLocation();
    InitChatWindow(upper, kUpperTop, kUpperColour, parties.SysopName(), parties.BoardName());
    InitChatWindow(lower, kLowerTop, kLowerColour, parties.CallerName(), location);
    RedrawChat(screen, upper, lower);
  } else {
    Heading(screen, "Start chatting...", true);
  }

  for (;;) {
    const int key = WaitForInput(screen);
    // The caller's line dropped, or a file of keys is used up: there is nobody to chat with.
    if (screen.input.NoAnswer()) break;
    const bool local = screen.input.LastKeyLocal;
    // Ctrl-Z ends the chat from the sysop's keyboard. Without "door", or without a local
    // keyboard at all, every key comes on standard input and the sysop types there too, so it
    // counts there: otherwise nothing but a hang-up could end the chat.
    const bool sysopTypesOnInput = !screen.door || !screen.platform.HasLocalKeyboard();
    if (key == kCtrlZ && (local || sysopTypesOnInput)) break;
    // An extended key types nothing; a NUL from the caller is a control code, ignored as well.
    if (split) {
      if (key == kCtrlR) {
        RedrawChat(screen, upper, lower);
      } else if (Typeable(key)) {
        ChatTypeKey(screen, local ? upper : lower, key);
      }
    } else if (key == kCarriageReturn) {
      NewLine(screen);
    } else if (Typeable(key)) {
      Say(screen, local ? kSysopStreamColour : kCallerStreamColour,
          std::string(1, static_cast<char>(key)));
    }
  }

  if (split) {
    ClearScreen(screen);
    screen.output.WrapOn = true;
  } else {
    NewLine(screen);
  }
  Heading(screen, "Chat complete", true);
  NewLine(screen);
}

}  // namespace vexa::terminal
