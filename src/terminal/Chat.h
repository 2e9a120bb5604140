// The "chat" command: two framed windows with ANSI, one two-coloured stream without it.
#pragma once

#include <string>

namespace vexa::terminal {
struct Screen;
}

namespace vexa::terminal {

// Who chats, as the run's caller and user data tell it; the terminal does not read them itself.
class ChatParties {
 public:
  virtual ~ChatParties() = default;
  // Finds the caller and the sysop: before the chat chooses its screen, which the caller's line
  // decides.
  virtual void Find() = 0;
  virtual std::string SysopName() = 0;
  virtual std::string BoardName() = 0;
  virtual std::string CallerName() = 0;
  // The caller's location from the user file, for the split screen only (read only then).
  virtual std::string CallerLocation() = 0;
};

// Needs "door" or "why?"; ends with Ctrl-Z from the sysop, a dropped line or the end of the keys.
void RunChat(Screen& screen, ChatParties& parties);

}  // namespace vexa::terminal
