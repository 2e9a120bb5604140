// The "nettots" table: calls, speeds and kilobytes per nodelist system.
#pragma once

namespace vexa {
struct Run;
}

namespace vexa::netmail {

// The per-system table from the figures the last report gathered in the nodelist entries.
void ShowNetmailSummary(Run& run);

}  // namespace vexa::netmail
