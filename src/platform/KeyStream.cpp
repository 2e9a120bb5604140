/*
 * Bytes pass through the UTF-8 reader when that is on, then a terminal's escape decoder, and queue
 * as keys; held bytes wait for more or for expiry.
 */
#include "platform/KeyStream.h"

#include <string>

#include "platform/Platform.h"

namespace vexa::platform {
namespace {

constexpr int kDelete = 127;
constexpr int kBackspace = 8;

}  // namespace

void KeyStream::Feed(std::string_view bytes, int64_t nowMs) {
  std::string pc;
  if (utf8_) {
    utf8Keys_.Feed(bytes, pc);
  } else {
    pc.assign(bytes);
  }
  Deliver(pc);
  // Each feed that leaves bytes held restarts the wait, so a split sequence gets 50 ms from its
  // latest piece.
  if (Holding()) heldSince_ = nowMs;
}

int KeyStream::Take() {
  if (keys_.empty()) return kNoKey;
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

int KeyStream::HoldDeadline(int64_t nowMs) const {
  if (!Holding()) return -1;
  const int64_t left = heldSince_ + kHoldMs - nowMs;
  // Held since 1000: 30 at 1020, 0 from 1050 on.
  return left > 0 ? static_cast<int>(left) : 0;
}

void KeyStream::ExpireAll() {
  std::string pc;
  // The UTF-8 reader empties first because its output may continue the decoder's held sequence.
  utf8Keys_.Expire(pc);
  Deliver(pc);
  if (terminal_) {
    decoder_.Expire();
    while (decoder_.HasKey()) Push(decoder_.Take());
  }
}

void KeyStream::Deliver(const std::string& pc) {
  if (terminal_) {
    decoder_.Feed(pc);
    while (decoder_.HasKey()) Push(decoder_.Take());
  } else {
    for (char c : pc) Push(static_cast<unsigned char>(c));
  }
}

// Terminals send DEL for their Backspace key, on a pipe as on a tty; the readers know only
// backspace.
void KeyStream::Push(int key) {
  keys_.push_back(key == kDelete ? kBackspace : key);
}

}  // namespace vexa::platform
