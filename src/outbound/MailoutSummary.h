// The "mailout" summary of the MAILOUT directory: the waiting files counted, and the echomail
// bags by echo.
#pragma once

namespace vexa {
struct Run;
}

namespace vexa::outbound {

void MailoutSummary(Run& run);

}  // namespace vexa::outbound
