// The "change" command: the caller's password change.
#pragma once

namespace vexa::bbsdata {
struct BbsRun;
}

namespace vexa::services {

// The caller gives the old password and a new one twice; the new one is stored, upper case.
void ChangePassword(bbsdata::BbsRun& run);

}  // namespace vexa::services
