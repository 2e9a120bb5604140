// The nodelist's addresses in a flat table of their own for reports that look up many: an
// address of at most 7 characters packs into one 64-bit key, and the table gives, as the walk of
// the list from its head (and the nodelist's own index) would, the first entry of each address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "netmail/Nodelist.h"

namespace vexa::netmail {

class AddressIndex {
 public:
  static constexpr size_t kAddressMax = 7;

  explicit AddressIndex(const std::vector<NodelistEntry>& entries) {
    size_t size = 16;
    while (size < entries.size() * 2) size *= 2;
    slots_.assign(size, Slot{});
    for (size_t n = size; n > 1; n /= 2) --shift_;
    for (size_t i = 0; i < entries.size(); ++i) {
      const std::string_view address = entries[i].Address;
      if (address.size() > kAddressMax) continue;
      const uint64_t key = Key(address);
      size_t slot = Home(key);
      while (slots_[slot].entry >= 0 && slots_[slot].key != key) slot = (slot + 1) & (size - 1);
      if (slots_[slot].entry < 0) slots_[slot] = Slot{key, static_cast<int32_t>(i)};
    }
  }

  // The index in the list of the first entry with exactly this address; -1 when none has it.
  int32_t Find(std::string_view address) const {
    if (address.size() > kAddressMax) return -1;
    const uint64_t key = Key(address);
    for (size_t slot = Home(key);; slot = (slot + 1) & (slots_.size() - 1)) {
      const Slot& s = slots_[slot];
      if (s.entry < 0 || s.key == key) return s.entry;
    }
  }

 private:
  struct Slot {
    uint64_t key = 0;
    int32_t entry = -1;
  };
  // The length in the low byte and the characters above it: two addresses have the same key
  // exactly when they are the same text.
  static uint64_t Key(std::string_view address) {
    uint64_t key = address.size();
    for (size_t i = 0; i < address.size(); ++i) {
      key |= static_cast<uint64_t>(static_cast<unsigned char>(address[i])) << (8 * (i + 1));
    }
    return key;
  }
  size_t Home(uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }

  std::vector<Slot> slots_;
  int shift_ = 64;
};

}  // namespace vexa::netmail
