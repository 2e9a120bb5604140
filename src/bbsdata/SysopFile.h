// SYSOP.BBS: the sysop's name, read at most once a run.
#pragma once

namespace vexa::bbsdata {
struct BbsRun;
}

namespace vexa::bbsdata {

// The sysop's name from the third line of SYSOP.BBS, kept in the user list's SysopName.
void ReadSysopName(BbsRun& run);

}  // namespace vexa::bbsdata
