// A flat index from names to the numbers of the records that hold them, for lists searched by
// name once a line of a large log: one open-addressed table of small slots, no string kept
// apart from the records, so a search touches the table and the one record it compares with.
// The records themselves give the names back (keyOf), so they must not change while indexed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace vexa::text {

class NameIndex {
 public:
  NameIndex() = default;
  // Room for count names without growing.
  explicit NameIndex(size_t count) { Size(count); }

  // Indexes record number under name. A name indexed already keeps its first number unless
  // replace is asked for (then the later record takes the name over).
  template <typename KeyOf>
  void Add(std::string_view name, uint32_t number, bool replace, const KeyOf& keyOf) {
    if ((used_ + 1) * 2 > numbers_.size()) Grow(keyOf);
    const uint64_t hash = Hash(name);
    const uint32_t tag = static_cast<uint32_t>(hash >> 32);
    for (size_t slot = hash & (numbers_.size() - 1);; slot = (slot + 1) & (numbers_.size() - 1)) {
      if (numbers_[slot] == kEmpty) {
        tags_[slot] = tag;
        numbers_[slot] = number;
        ++used_;
        return;
      }
      if (tags_[slot] == tag && keyOf(numbers_[slot]) == name) {
        if (replace) numbers_[slot] = number;
        return;
      }
    }
  }

  // The number indexed under name; -1 when there is none.
  template <typename KeyOf>
  int64_t Find(std::string_view name, const KeyOf& keyOf) const {
    if (used_ == 0) return -1;
    const uint64_t hash = Hash(name);
    const uint32_t tag = static_cast<uint32_t>(hash >> 32);
    for (size_t slot = hash & (numbers_.size() - 1);; slot = (slot + 1) & (numbers_.size() - 1)) {
      if (numbers_[slot] == kEmpty) return -1;
      if (tags_[slot] == tag && keyOf(numbers_[slot]) == name) return numbers_[slot];
    }
  }

  void Clear() {
    tags_.clear();
    numbers_.clear();
    used_ = 0;
  }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;

  // The slot from the low bits, the tag that spares most comparisons from the high ones.
  static uint64_t Hash(std::string_view name) {
    uint64_t hash = std::hash<std::string_view>{}(name);
    hash ^= hash >> 31;
    hash *= 0xbf58476d1ce4e5b9ull;
    return hash ^ (hash >> 29);
  }

  void Size(size_t count) {
    size_t size = 16;
    while (size < count * 2) size *= 2;
    tags_.assign(size, 0);
    numbers_.assign(size, kEmpty);
    used_ = 0;
  }
  template <typename KeyOf>
  void Grow(const KeyOf& keyOf) {
    const std::vector<uint32_t> old = std::move(numbers_);
    Size(old.empty() ? 8 : old.size());
    for (const uint32_t number : old) {
      if (number != kEmpty) Add(keyOf(number), number, false, keyOf);
    }
  }

  std::vector<uint32_t> tags_;
  std::vector<uint32_t> numbers_;
  size_t used_ = 0;
};

}  // namespace vexa::text
