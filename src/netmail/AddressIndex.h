// The nodelist's addresses in a flat table of their own for reports that look up many: an
// address of at most 7 characters packs into one 64-bit key, and the table gives, as the walk of
// the list from its head (and the nodelist's own index) would, the first entry of each address.
// The keys lie apart from the entries' places, so that a search touches as little memory as can
// be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/HostMemory.h"

namespace vexa::netmail {

struct NodelistEntry;

class AddressIndex {
 public:
  static constexpr size_t kAddressMax = 7;

  // Over the nodelist's entries, which must not move while the index is used.
  explicit AddressIndex(std::vector<NodelistEntry>& entries);
  // An index filled as the list is read, with room for about the addresses expected: it grows
  // when more come. Until Attach it finds places but no entries.
  explicit AddressIndex(size_t expected);

  // The entry at a place Add was given keeps the address, unless an earlier one has it.
  void Add(std::string_view address, int32_t number) {
    if (address.size() > kAddressMax) return;
    if ((count_ + 1) * 2 > mask_ + 1) Grow();
    Place(Key(address) | kTag, number);
  }
  // The entries the places are in, which must not move while the index is used.
  void Attach(std::vector<NodelistEntry>& entries);
  // The table's memory, whose pages may be made ready ahead of the first additions.
  char* Memory() const { return reinterpret_cast<char*>(keys_); }
  size_t MemoryBytes() const { return (mask_ + 1) * kSlotBytes; }

  // The entry of the address, or none.
  NodelistEntry* Find(std::string_view address) const { return Entry(FindNumber(address)); }
  // The entry at a place FindNumber gave (-1: none).
  NodelistEntry* Entry(int32_t number) const;
  // The entry's place in the list; -1 when the list lacks the address.
  int32_t FindNumber(std::string_view address) const {
    return address.size() > kAddressMax ? -1 : FindKey(Key(address));
  }
  // The same for an address packed by Key.
  int32_t FindKey(uint64_t key) const {
    const uint64_t held = key | kTag;
    for (size_t slot = Home(held);; slot = (slot + 1) & mask_) {
      const uint64_t there = keys_[slot];
      if (there == held) return numbers_[slot];
      if (there == kEmpty) return -1;
    }
  }
  // Has the slot FindKey(key) looks at first fetched from memory meanwhile, for a search soon.
  void Prefetch(uint64_t key) const {
    const size_t slot = Home(key | kTag);
    __builtin_prefetch(&keys_[slot]);
    __builtin_prefetch(&numbers_[slot]);
  }
  // An address of at most kAddressMax characters packed into one number: the length in the low
  // byte and the characters above it.
  static uint64_t Key(std::string_view address) {
    uint64_t key = address.size();
    for (size_t i = 0; i < address.size(); ++i) {
      key |= static_cast<uint64_t>(static_cast<unsigned char>(address[i])) << (8 * (i + 1));
    }
    return key;
  }

 private:
  // A key is held with a bit no length has, so that a slot of zeros is empty: the table is
  // zeroed memory, fresh pages of which the host gives without their being written.
  static constexpr uint64_t kTag = 0x80;
  static constexpr uint64_t kEmpty = 0;
  static constexpr size_t kSlotBytes = sizeof(uint64_t) + sizeof(int32_t);
  struct FreeTable {
    void operator()(void* table) const;
  };

  // Room for 16 slots or more, the first power of two at least twice the addresses.
  void Allocate(size_t addresses);
  void Grow();
  // Puts a held key in its slot unless it is there already.
  void Place(uint64_t held, int32_t number) {
    size_t slot = Home(held);
    while (keys_[slot] != kEmpty && keys_[slot] != held) slot = (slot + 1) & mask_;
    if (keys_[slot] == kEmpty) {
      keys_[slot] = held;
      numbers_[slot] = number;
      ++count_;
    }
  }
  size_t Home(uint64_t held) const {
    return static_cast<size_t>((held * 0x9E3779B97F4A7C15ull) >> shift_);
  }

  NodelistEntry* entries_ = nullptr;
  std::unique_ptr<void, FreeTable> table_;
  uint64_t* keys_ = nullptr;
  int32_t* numbers_ = nullptr;
  size_t mask_ = 0;
  size_t count_ = 0;  // keys held
  int shift_ = 60;
};

}  // namespace vexa::netmail
