// NODELIST.BBS, the network's list of systems in fixed columns, loaded at most once per run and
// searched by address and by sysop name. The session report keeps its per-system figures here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "netmail/AddressIndex.h"

namespace vexa {
struct Run;
}

namespace vexa::netmail {

// The session report's figures for one system. Counts and sums are wide, so a busy log never
// wraps them.
struct NodeStatistics {
  int64_t InboundCalls = 0;
  int64_t OutboundCalls = 0;
  int16_t SerialNumber = 0;
  int64_t InboundSpeedSum = 0;
  int64_t OutboundSpeedSum = 0;
  int64_t BytesReceived = 0;
  int64_t BytesSent = 0;
  std::string ProgramCode = "---";           // at most 3
  std::string RemoteIdentity = "         ";  // at most 9
};

struct NodelistEntry {
  std::string Address;     // columns 1-7 as they stand, at most 7
  std::string Location;    // at most 13
  std::string SystemName;  // at most 21
  std::string SysopName;   // at most 20
  std::string Phone;       // the whole second word of the line
  NodeStatistics Stats;
};

struct NodelistData {
  // The indexes point into Entries, which is filled once and never grows afterwards.
  NodelistData() = default;
  NodelistData(const NodelistData&) = delete;
  NodelistData& operator=(const NodelistData&) = delete;
  NodelistData(NodelistData&&) = default;
  NodelistData& operator=(NodelistData&&) = default;

  std::vector<NodelistEntry> Entries;  // file order
  bool NodelistLoaded = false;
  // Each index gives the entry a walk of the list from its head would find first.
  AddressIndex ByAddress;
  std::unordered_map<std::string, NodelistEntry*> BySysopName;
};

// Builds one entry from a line of NODELIST.BBS (at most 255 characters of it are used).
NodelistEntry ParseNodelistLine(std::string_view line);
void LoadNodelist(Run& run);
// Cuts the name as the lookups do, loads the list when needed, and gives the first entry of that
// sysop name, or none.
NodelistEntry* FindNodeByName(Run& run, std::string_view name);
// Gives every entry's figures their start values.
void ResetNodeStatistics(Run& run);

}  // namespace vexa::netmail
