// The keys of one keyboard made from the bytes it sends: a terminal's through the escape-sequence
// decoder, a pipe's as they come, each through the UTF-8 reader first when its characters are
// typed in UTF-8. Shared by every host's platform.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "platform/Cp437.h"
#include "platform/KeyDecoder.h"

namespace vexa::platform {

class KeyStream {
 public:
  // An escape, or the start of a UTF-8 character, with nothing after it for this long is a key
  // as it stands.
  static constexpr int64_t kHoldMs = 50;

  void Configure(bool terminal, bool utf8) {
    terminal_ = terminal;
    utf8_ = utf8;
  }
  // Takes the bytes read at the given moment (a monotonic millisecond count).
  void Feed(std::string_view bytes, int64_t nowMs);
  bool HasKey() const { return !keys_.empty(); }
  // The next key, kNoKey when there is none.
  int Take();
  // Milliseconds until held bytes count as keys as they stand; -1 when none are held.
  int HoldDeadline(int64_t nowMs) const;
  // Held bytes whose time is up become keys.
  void ExpireHeld(int64_t nowMs) {
    if (HoldDeadline(nowMs) == 0) ExpireAll();
  }
  // Every held byte becomes a key now (the source has ended).
  void ExpireAll();

 private:
  bool Holding() const { return utf8Keys_.Waiting() || (terminal_ && decoder_.Waiting()); }
  void Deliver(const std::string& pc);
  void Push(int key);

  bool terminal_ = false;
  bool utf8_ = false;
  Utf8Keys utf8Keys_;
  KeyDecoder decoder_;
  std::deque<int> keys_;
  int64_t heldSince_ = 0;
};

}  // namespace vexa::platform
