// Turns the bytes a terminal sends for its keys into the keys a PC keyboard gives: an extended
// key (arrows, Home, End, PgUp, PgDn, Ins, Del, F1-F12) becomes ExtendedKey of its scan code
// (Platform.h), and so does Ctrl-@ (NUL, scan code 3). A lone escape stays 27 once no more
// bytes have come for a moment.
#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace vexa::platform {

class KeyDecoder {
 public:
  // Takes bytes as read from the terminal.
  void Feed(std::string_view bytes);
  // True when a key can be taken now.
  bool HasKey() const { return !keys_.empty(); }
  // True when bytes are held that may begin an escape sequence still arriving.
  bool Waiting() const { return !held_.empty(); }
  // No more bytes came in time: the held bytes are keys as they stand.
  void Expire();
  // The next key, or -1 when there is none yet.
  int Take();

 private:
  void Decode();
  // Decodes one sequence at the start of held_; returns its length, 0 when it is incomplete.
  size_t DecodeEscape();
  void PushExtended(int scanCode);

  std::string held_;
  std::deque<int> keys_;
};

}  // namespace vexa::platform
