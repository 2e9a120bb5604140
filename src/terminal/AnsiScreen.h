// The four ANSI screen operations the chat draws with.
#pragma once

namespace vexa::terminal {
struct Screen;
}

namespace vexa::terminal {

void ClearScreen(Screen& screen);
void CursorDown(Screen& screen);
void CursorLeft(Screen& screen);
void MoveCursor(Screen& screen, int row, int column);

}  // namespace vexa::terminal
