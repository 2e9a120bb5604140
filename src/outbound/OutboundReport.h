// The "outbound" list of the MAILOUT directory: bundles and requests with their destination
// systems.
#pragma once

#include <string>

namespace vexa {
struct Run;
}

namespace vexa::outbound {

// "\MAILOUT\" at the root of the current drive, or of the drive named by MailDrive's first letter.
std::string MailoutDirectory(const Run& run);
void OutboundReport(Run& run);

}  // namespace vexa::outbound
