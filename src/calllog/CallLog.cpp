// The run's call-log data: the name lists of the listed calls and the visitor list's ring.
#include "calllog/CallLog.h"

namespace vexa::calllog {

uint32_t NameStore::Add(std::string_view text) {
  if (text.empty()) return 0;
  if (!free_.empty()) {
    const uint32_t id = free_.back();
    free_.pop_back();
    texts_[id] = text;
    return id;
  }
  texts_.emplace_back(text);
  return static_cast<uint32_t>(texts_.size() - 1);
}

std::string_view NameStore::Text(uint32_t id) const {
  return id < texts_.size() ? std::string_view(texts_[id]) : std::string_view();
}

void NameStore::Release(uint32_t id) {
  if (id == 0 || id >= texts_.size()) return;
  texts_[id].clear();
  free_.push_back(id);
}

const CallRecord& VisitorList::At(int64_t sequence) const {
  return records[static_cast<size_t>(sequence - First())];
}

int64_t VisitorList::First() const {
  return appended - static_cast<int64_t>(records.size());
}

}  // namespace vexa::calllog
