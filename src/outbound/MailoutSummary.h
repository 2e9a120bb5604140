// The "mailout" summary of the MAILOUT directory: the waiting files counted, and the echomail
// bags by echo.
#pragma once

namespace vexa::bbsdata {
struct BbsRun;
}

namespace vexa::outbound {

void MailoutSummary(bbsdata::BbsRun& run);

}  // namespace vexa::outbound
