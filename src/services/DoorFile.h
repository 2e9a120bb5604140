// The "door.sys" command: the door information file.
#pragma once

namespace vexa::bbsdata {
struct BbsRun;
}

namespace vexa::services {

// Writes DOOR.SYS in the current directory for the door program that runs next.
void WriteDoorFile(bbsdata::BbsRun& run);

}  // namespace vexa::services
