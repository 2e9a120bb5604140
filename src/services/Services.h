// The caller services: telephone-number verification ("verify"), password change ("change") and
// the door information file DOOR.SYS ("door.sys").
#pragma once

namespace vexa {
struct Run;
}

namespace vexa::bbsdata {
struct UserEntry;
}

namespace vexa::services {

// Asks the caller on line for the telephone number of their user record: for one to store when
// the record holds none, or, one call in VerifyOdds, to prove they know it; a caller who fails
// is reported to the sysop and, with a DegradeLevel, given that access level.
void VerifyCaller(Run& run);

// The caller gives the old password and a new one twice; the new one is stored, upper case.
void ChangePassword(Run& run);

// Writes DOOR.SYS in the current directory for the door program that runs next.
void WriteDoorFile(Run& run);

// The caller's entry of the user list, found by the name on the caller's line; none for an
// empty name.
bbsdata::UserEntry* FindCaller(Run& run);

}  // namespace vexa::services
