// The "nettots" table: calls, speeds and kilobytes per nodelist system.
#pragma once

namespace vexa::netmail {
struct NetmailRun;
}

namespace vexa::netmail {

// The per-system table from the figures the last report gathered in the nodelist entries.
void ShowNetmailSummary(NetmailRun& run);

}  // namespace vexa::netmail
