// The "chat" command: two framed windows with ANSI, one two-coloured stream without it.
#pragma once

namespace vexa {
struct Run;
}

namespace vexa::terminal {

void RunChat(Run& run);

}  // namespace vexa::terminal
