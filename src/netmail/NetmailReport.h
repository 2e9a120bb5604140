// The "netlog" command: GTNET.LOG read once from start to end, one coloured line per mail
// session, and with "nettots" a summary of calls, speeds and kilobytes per nodelist system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vexa {
struct Run;
}

namespace vexa::netmail {

void NetmailReport(Run& run);
// The same, reading the log in blocks of the given size (tests make lines cross blocks), and
// with "nodetail" on the given number of threads (0: one a core).
void NetmailReport(Run& run, size_t blockSize, size_t threads = 0);
// The per-system table from the figures the last report gathered in the nodelist entries.
void ShowNetmailSummary(Run& run);

// A size as the log writes it, for the figures: a whole number of bytes, or 0 when it is not one
// (negative, not a number, or beyond what a byte count can hold).
int64_t SizeInBytes(std::string_view word);
// A connection speed as the log writes it: digits only, 0 when not a number or beyond 32 bits.
int64_t SpeedOf(std::string_view word);

}  // namespace vexa::netmail
