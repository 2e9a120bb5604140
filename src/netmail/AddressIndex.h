// The nodelist's addresses in a flat table of their own for reports that look up many: an
// address of at most 7 characters packs into one 64-bit key, and the table gives, as the walk of
// the list from its head (and the nodelist's own index) would, the first entry of each address.
// The keys lie apart from the entries' places, so that a search touches as little memory as can
// be.
#pragma once

#include <algorithm>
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
    for (size_t slot = Home(key);; slot = (slot + 1) & mask_) {
      const uint64_t there = keys_[slot];
      if (there == key) return numbers_[slot];
      if (there == kEmpty) return -1;
    }
  }
  // Has the slot FindKey(key) looks at first fetched from memory meanwhile, for a search soon.
  void Prefetch(uint64_t key) const {
    const size_t slot = Home(key);
    __builtin_prefetch(&keys_[slot]);
    __builtin_prefetch(&numbers_[slot]);
  }
  // An address of at most kAddressMax characters packed into one number: the length in the low
  // byte and the characters above it; no address has a length of 255.
  static uint64_t Key(std::string_view address) {
    uint64_t key = address.size();
    for (size_t i = 0; i < address.size(); ++i) {
      key |= static_cast<uint64_t>(static_cast<unsigned char>(address[i])) << (8 * (i + 1));
    }
    return key;
  }

 private:
  template <typename AddressOf>
  void Build(size_t count, const AddressOf& addressOf) {
    size_t size = 16;
    while (size < count * 2) size *= 2;
    mask_ = size - 1;
    // Fresh memory, its pages asked for at once rather than one fault at a time. A slot's
    // number is read only once its key is there, and written with it.
    keys_ = std::make_unique_for_overwrite<uint64_t[]>(size);
    numbers_ = std::make_unique_for_overwrite<int32_t[]>(size);
    platform::PreparePagesForWriting(keys_.get(), size * sizeof(uint64_t));
    platform::PreparePagesForWriting(numbers_.get(), size * sizeof(int32_t));
    std::fill_n(keys_.get(), size, kEmpty);
    shift_ = 64;
    for (size_t n = size; n > 1; n /= 2) --shift_;
    for (size_t i = 0; i < count; ++i) {
      const std::string_view address = addressOf(i);
      if (address.size() > kAddressMax) continue;
      const uint64_t key = Key(address);
      size_t slot = Home(key);
      while (keys_[slot] != kEmpty && keys_[slot] != key) slot = (slot + 1) & (size - 1);
      if (keys_[slot] == kEmpty) {
        keys_[slot] = key;
        numbers_[slot] = static_cast<int32_t>(i);
      }
    }
  }
  static constexpr uint64_t kEmpty = 0xFF;  // no key: no address is 255 characters long
  size_t Home(uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }

  NodelistEntry* entries_ = nullptr;
  std::unique_ptr<uint64_t[]> keys_;
  std::unique_ptr<int32_t[]> numbers_;
  size_t mask_ = 0;
  int shift_ = 60;
};

}  // namespace vexa::netmail
