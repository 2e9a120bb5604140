// NODELIST.BBS, the network's list of systems in fixed columns, loaded at most once per run and
// searched by address and by sysop name. The session report keeps its per-system figures here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "netmail/AddressIndex.h"
#include "text/FixedText.h"
#include "text/NameIndex.h"

namespace vexa::netmail {
struct NetmailRun;
}

namespace vexa::netmail {

// The session report's figures for one system, held in place like the entries. Counts and sums
// are wide, so a busy log never wraps them. Each fills one cache line of its own, so threads that
// fill the figures of different systems never share a line.
struct alignas(64) NodeStatistics {
  int64_t InboundCalls = 0;
  int64_t OutboundCalls = 0;
  int64_t InboundSpeedSum = 0;
  int64_t OutboundSpeedSum = 0;
  int64_t BytesReceived = 0;
  int64_t BytesSent = 0;
  int16_t SerialNumber = 0;
  text::FixedText<3> ProgramCode = {{'-', '-', '-'}, 3};
  text::FixedText<9> RemoteIdentity = {{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, 9};

  // A call at a speed, counted as inbound (answered) or outbound.
  void CountCall(bool inbound, int64_t speed) {
    if (inbound) {
      ++InboundCalls;
      InboundSpeedSum += speed;
    } else {
      ++OutboundCalls;
      OutboundSpeedSum += speed;
    }
  }
};

// One line of the list, its fields held in place, so a list of a million systems is one block.
struct NodelistEntry {
  text::FixedText<7> Address;  // columns 1-7 as they stand
  text::FixedText<13> Location;
  text::FixedText<21> SystemName;
  text::FixedText<18> SysopName;
  text::FixedText<15> Phone;  // the telephone number's start: the whole is PhoneOf's
  bool phoneLonger = false;   // it did not fit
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
  // Read through once already (NodelistHasSysop), its indicator turned then: a later read turns
  // it no more, as none would have once the list was kept.
  bool ReadThrough = false;
  // A run that will look its systems up by address has their index filled as a large list is
  // read, each line's address then at hand (set before LoadNodelist).
  bool IndexAddressesAsRead = false;
  // The session report's figures, one for each entry (empty until ResetNodeStatistics).
  std::vector<NodeStatistics> Stats;
  // Each index gives the entry a walk of the list from its head would find first. Each is built
  // by the first lookup that asks for it (the addresses' as a large list is read, when
  // IndexAddressesAsRead), so a report that looks up only addresses builds no index of names.
  const AddressIndex& ByAddress();
  const text::NameIndex& BySysopName();
  // The whole telephone number of an entry of the list.
  std::string_view PhoneOf(const NodelistEntry& entry) const;

 private:
  std::optional<AddressIndex> byAddress_;
  std::optional<text::NameIndex> bySysopName_;
  std::unordered_map<uint32_t, std::string> longPhones_;  // by entry number
  friend void LoadNodelist(NetmailRun& run);
};

// Builds one entry from a line of NODELIST.BBS (at most 255 characters of it are used).
NodelistEntry ParseNodelistLine(std::string_view line);
// The same into an entry as it is made (its fields all empty).
void ParseNodelistLine(std::string_view line, NodelistEntry& entry);
void LoadNodelist(NetmailRun& run);
// Cuts the name as the lookups do, loads the list when needed, and gives the first entry of that
// sysop name, or none.
NodelistEntry* FindNodeByName(NetmailRun& run, std::string_view name);
// Whether NODELIST.BBS has the name as a system's sysop, as FindNodeByName would find it, for a
// run that asks only that: the list is read through once and not kept (a list loaded already is
// asked instead). A missing list is reported as LoadNodelist reports it.
bool NodelistHasSysop(NetmailRun& run, std::string_view name);
// Gives every entry's figures their start values.
void ResetNodeStatistics(NetmailRun& run);

}  // namespace vexa::netmail
