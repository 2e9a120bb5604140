// The "outbound" list of the MAILOUT directory: bundles and requests with their destination
// systems.
#pragma once

#include <string>

namespace vexa::bbsdata {
struct BbsRun;
}

namespace vexa::outbound {

// "\MAILOUT\" at the root of the current drive, or of the drive named by MailDrive's first letter.
std::string MailoutDirectory(const bbsdata::BbsRun& run);
void OutboundReport(bbsdata::BbsRun& run);

}  // namespace vexa::outbound
