// The "messages" command: the walk over GTMDIR.BBS that lists unread personal mail, lists or
// counts the messages entered since logon or since a recorded moment (noting each in GT.LOG),
// and reports each area's message count and how far its members have read.
#pragma once

namespace vexa::bbsdata {
struct BbsRun;
}

namespace vexa::bbsdata {

void ScanMessageAreas(BbsRun& run);

}  // namespace vexa::bbsdata
