// The "change" command: the caller's password change.
#pragma once

namespace vexa {
struct Run;
}

namespace vexa::services {

// The caller gives the old password and a new one twice; the new one is stored, upper case.
void ChangePassword(Run& run);

}  // namespace vexa::services
