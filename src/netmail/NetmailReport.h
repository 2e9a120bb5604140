// The "netlog" command: GTNET.LOG read once from start to end, one coloured line per mail
// session, and with "nettots" a summary of calls, speeds and kilobytes per nodelist system.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::netmail {
struct NetmailRun;
}

namespace vexa::netmail {

void NetmailReport(NetmailRun& run);
// The same, reading the log in blocks of the given size (tests make lines cross blocks), and
// with "nodetail" on the given number of threads (0: one a core).
void NetmailReport(NetmailRun& run, size_t blockSize, size_t threads = 0);
}  // namespace vexa::netmail
