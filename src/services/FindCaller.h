// The caller's own record, as the services that change it find it.
#pragma once

namespace vexa::bbsdata {
struct BbsRun;
}

namespace vexa::bbsdata {
struct UserEntry;
}

namespace vexa::services {

// The caller's entry of the user list, found by the name on the caller's line; none for an
// empty name.
bbsdata::UserEntry* FindCaller(bbsdata::BbsRun& run);

}  // namespace vexa::services
