// The "verify" command: the telephone check of the caller on line.
#pragma once

namespace vexa::bbsdata {
struct BbsRun;
}

namespace vexa::services {

// Asks the caller on line for the telephone number of their user record: for one to store when
// the record holds none, or, one call in VerifyOdds, to prove they know it; a caller who fails
// is reported to the sysop and, with a DegradeLevel, given that access level.
void VerifyCaller(bbsdata::BbsRun& run);

}  // namespace vexa::services
