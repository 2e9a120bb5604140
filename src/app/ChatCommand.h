// The "chat" command word: the terminal's chat between the sysop and the caller on line.
#pragma once

namespace vexa {
struct Run;
}

namespace vexa::app {

void Chat(Run& run);

}  // namespace vexa::app
