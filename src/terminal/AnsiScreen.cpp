// The four ANSI screen operations the chat draws with. Each goes to the caller as its escape
// sequence and, in door mode with a remote caller, to the local screen as the matching console
// call; none of them is echoed on the local screen as text.
#include <string>

#include "app/Run.h"
#include "terminal/AnsiScreen.h"
#include "terminal/Output.h"

namespace vexa::terminal {

namespace {

bool OnLocalScreen(const Run& run) {
  return run.options.door && !run.output.LocalCall;
}

}  // namespace

void ClearScreen(Run& run) {
  // DOS ANSI drivers put the cursor home when they clear; xterm, PuTTY and tmux do not, so the
  // cursor is sent home too (harmless where it is home already).
  Emit(run, "\x1b[2J\x1b[H", false);
  // The next text starts a fresh line at the top left rather than wrapping on the column count
  // left over from before.
  run.output.Column = 0;
  if (OnLocalScreen(run)) run.platform.LocalClearScreen();
}

void CursorDown(Run& run) {
  Emit(run, "\x1b[B", false);
  if (OnLocalScreen(run)) run.platform.LocalCursorDown();
}

void CursorLeft(Run& run) {
  Emit(run, "\x1b[D", false);
  if (OnLocalScreen(run)) run.platform.LocalCursorLeft();
}

void MoveCursor(Run& run, int row, int column) {
  Emit(run, "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H", false);
  if (OnLocalScreen(run)) run.platform.LocalMoveCursor(row, column);
}

}  // namespace vexa::terminal
