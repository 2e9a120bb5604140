// The waiting mail of the MAILOUT directory: the "outbound" list of bundles and requests with
// their destination systems, and the "mailout" summary of echomail bags by echo.
#pragma once

#include <string>

namespace vexa {
struct Run;
}

namespace vexa::outbound {

// "\MAILOUT\" at the root of the current drive, or of the drive named by MailDrive's first letter.
std::string MailoutDirectory(const Run& run);
void OutboundReport(Run& run);
void MailoutSummary(Run& run);

}  // namespace vexa::outbound
