// The four ANSI screen operations the chat draws with.
#pragma once

namespace vexa {
struct Run;
}

namespace vexa::terminal {

void ClearScreen(Run& run);
void CursorDown(Run& run);
void CursorLeft(Run& run);
void MoveCursor(Run& run, int row, int column);

}  // namespace vexa::terminal
