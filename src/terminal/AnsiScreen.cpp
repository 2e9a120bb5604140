// The four ANSI screen operations the chat draws with. Each goes to the caller as its escape
// sequence and, in door mode with a remote caller, to the local screen as the matching console
// call; none of them is echoed on the local screen as text.
#include <string>

#include "terminal/AnsiScreen.h"
#include "terminal/Output.h"
#include "terminal/Screen.h"

namespace vexa::terminal {

void ClearScreen(Screen& screen) {
  // DOS ANSI drivers put the cursor home when they clear; xterm, PuTTY and tmux do not, so the
  // cursor is sent home too (harmless where it is home already).
  Emit(screen, "\x1b[2J\x1b[H", false);
  // The next text starts a fresh line at the top left rather than wrapping on the column count
  // left over from before.
  screen.output.Column = 0;
  if (screen.ShowsLocally()) screen.platform.LocalClearScreen();
}

void CursorDown(Screen& screen) {
  Emit(screen, "\x1b[B", false);
  if (screen.ShowsLocally()) screen.platform.LocalCursorDown();
}

void CursorLeft(Screen& screen) {
  Emit(screen, "\x1b[D", false);
  if (screen.ShowsLocally()) screen.platform.LocalCursorLeft();
}

void MoveCursor(Screen& screen, int row, int column) {
  Emit(screen, "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H", false);
  if (screen.ShowsLocally()) screen.platform.LocalMoveCursor(row, column);
}

}  // namespace vexa::terminal
