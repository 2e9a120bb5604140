/*
 * Sets up and enlarges an open-addressed hash table from packed addresses to list places. Allocate
 * makes it empty, Add fills it through Place, and Grow doubles it before it would pass half full.
 * The empty slots that remain are what ends a probe for an absent address.
 */
#include "netmail/AddressIndex.h"

#include <cstdlib>
#include <new>

#include "netmail/Nodelist.h"
#include "platform/HostMemory.h"

namespace vexa::netmail {

AddressIndex::AddressIndex(std::vector<NodelistEntry>& entries) {
  Allocate(entries.size());
  // Fresh memory, its pages asked for at once rather than one fault at a time.
  platform::PreparePagesForWriting(Memory(), MemoryBytes());
  // In list order, since Place keeps the first number given for an address.
  for (size_t i = 0; i < entries.size(); ++i) {
    Add(entries[i].Address.View(), static_cast<int32_t>(i));
  }
  Attach(entries);
}

AddressIndex::AddressIndex(size_t expected) {
  Allocate(expected);
}

void AddressIndex::Attach(std::vector<NodelistEntry>& entries) {
  entries_ = entries.data();
}

NodelistEntry* AddressIndex::Entry(int32_t number) const {
  return number < 0 || entries_ == nullptr ? nullptr : &entries_[static_cast<size_t>(number)];
}

void AddressIndex::FreeTable::operator()(void* table) const {
  std::free(table);
}

void AddressIndex::Allocate(size_t addresses) {
  size_t size = 16;
  while (size < addresses * 2) size *= 2;
  // The keys first, then the places, in one block of zeros.
  void* table = std::calloc(size, kSlotBytes);
  if (table == nullptr) throw std::bad_alloc();
  table_.reset(table);
  keys_ = static_cast<uint64_t*>(table);
  numbers_ = reinterpret_cast<int32_t*>(keys_ + size);
  mask_ = size - 1;
  count_ = 0;
  shift_ = 64;
  // Ends at 64 less the size's base-2 logarithm: 100 addresses give 256 slots and shift 56, so
  // Home yields 0 to 255.
  for (size_t n = size; n > 1; n /= 2) --shift_;
}

void AddressIndex::Grow() {
  // Keeps the old block alive for the copying below, as Allocate repoints keys_ and numbers_.
  const std::unique_ptr<void, FreeTable> old = std::move(table_);
  const uint64_t* const keys = keys_;
  const int32_t* const numbers = numbers_;
  const size_t size = mask_ + 1;
  Allocate(size);  // twice the slots
  for (size_t slot = 0; slot < size; ++slot) {
    // Allocate zeroed count_, and Place counts each key again.
    if (keys[slot] != kEmpty) Place(keys[slot], numbers[slot]);
  }
}

}  // namespace vexa::netmail
