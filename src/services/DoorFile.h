// The "door.sys" command: the door information file.
#pragma once

namespace vexa {
struct Run;
}

namespace vexa::services {

// Writes DOOR.SYS in the current directory for the door program that runs next.
void WriteDoorFile(Run& run);

}  // namespace vexa::services
