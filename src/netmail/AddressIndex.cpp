#include "netmail/AddressIndex.h"

#include "netmail/Nodelist.h"

namespace vexa::netmail {

AddressIndex::AddressIndex(std::vector<NodelistEntry>& entries) : entries_(entries.data()) {
  Build(entries.size(), [&](size_t i) { return entries[i].Address.View(); });
}

NodelistEntry* AddressIndex::Entry(int32_t number) const {
  return number < 0 || entries_ == nullptr ? nullptr : &entries_[static_cast<size_t>(number)];
}

}  // namespace vexa::netmail
