// The "chat" command: the sysop at the local keyboard and the caller on the line type to each
// other until the sysop presses Ctrl-Z (or the caller's line drops, or a file of keys runs out).
#include <string>

#include "app/CallerSession.h"
#include "app/Run.h"
#include "bbsdata/UserFile.h"
#include "platform/Platform.h"
#include "terminal/AnsiScreen.h"
#include "terminal/Chat.h"
#include "terminal/ChatWindow.h"
#include "terminal/Input.h"
#include "terminal/Output.h"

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

void RunChat(Run& run) {
  if (!run.options.door && !run.options.whyQuery) {
    Say(run, 12, "Chat not available without \"door\" parameter!");
    NewLine(run);
    return;
  }
  app::ReadCallerSession(run);
  bbsdata::ReadSysopName(run);

  const bool split = run.output.AnsiOn;
  ChatWindow upper;
  ChatWindow lower;
  if (split) {
    run.output.WrapOn = false;
    bbsdata::ReadUserFile(run);
    const bbsdata::UserEntry* entry = bbsdata::FindUserByName(run, run.caller.CallerName);
    InitChatWindow(upper, kUpperTop, kUpperColour, run.users.SysopName, run.settings.BoardName);
    InitChatWindow(lower, kLowerTop, kLowerColour, run.caller.CallerName,
                   entry ? entry->Location : std::string());
    RedrawChat(run, upper, lower);
  } else {
    Heading(run, "Start chatting...", true);
  }

  for (;;) {
    const int key = WaitForInput(run);
    // The caller's line dropped, or a file of keys is used up: there is nobody to chat with.
    if (run.input.NoAnswer()) break;
    const bool local = run.input.LastKeyLocal;
    // Ctrl-Z ends the chat from the sysop's keyboard. Without "door", or without a local
    // keyboard at all, every key comes on standard input and the sysop types there too, so it
    // counts there: otherwise nothing but a hang-up could end the chat.
    const bool sysopTypesOnInput = !run.options.door || !run.platform.HasLocalKeyboard();
    if (key == kCtrlZ && (local || sysopTypesOnInput)) break;
    // An extended key types nothing; a NUL from the caller is a control code, ignored as well.
    if (split) {
      if (key == kCtrlR) {
        RedrawChat(run, upper, lower);
      } else if (Typeable(key)) {
        ChatTypeKey(run, local ? upper : lower, key);
      }
    } else if (key == kCarriageReturn) {
      NewLine(run);
    } else if (Typeable(key)) {
      Say(run, local ? kSysopStreamColour : kCallerStreamColour,
          std::string(1, static_cast<char>(key)));
    }
  }

  if (split) {
    ClearScreen(run);
    run.output.WrapOn = true;
  } else {
    NewLine(run);
  }
  Heading(run, "Chat complete", true);
  NewLine(run);
}

}  // namespace vexa::terminal
