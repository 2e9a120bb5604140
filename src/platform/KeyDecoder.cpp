// Escape sequences of Linux terminals (xterm, the console, VT100 keypad forms) to PC keys.
#include "platform/KeyDecoder.h"

#include "platform/Platform.h"

namespace vexa::platform {
namespace {

constexpr char kEscape = 27;
constexpr int kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kHome = 71, kEnd = 79;
constexpr int kPageUp = 73, kPageDown = 81, kInsert = 82, kDelete = 83;
constexpr int kF1 = 59, kF6 = 64, kF11 = 133, kF12 = 134;
// Ctrl-@ (Ctrl-Space on most terminals) sends NUL; the PC gives it as an extended key.
constexpr int kCtrlAt = 3;
// Longest sequence waited for; anything longer is not a key and goes out as bytes.
constexpr size_t kLongestSequence = 16;

// The key of a final letter (ESC [ x or ESC O x); 0 when it names none.
int KeyOfLetter(char letter) {
  switch (letter) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'P':
      return kF1;
    case 'Q':
      return kF1 + 1;
    case 'R':
      return kF1 + 2;
    case 'S':
      return kF1 + 3;
    default:
      return 0;
  }
}

// The key of ESC [ n ~; 0 when it names none.
int KeyOfNumber(int number) {
  switch (number) {
    case 1:
    case 7:
      return kHome;
    case 2:
      return kInsert;
    case 3:
      return kDelete;
    case 4:
    case 8:
      return kEnd;
    case 5:
      return kPageUp;
    case 6:
      return kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return kF1 + number - 11;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return kF6 + number - 17;
    case 23:
      return kF11;
    case 24:
      return kF12;
    default:
      return 0;
  }
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
  held_.append(bytes);
  Decode();
}

void KeyDecoder::Expire() {
  // The first byte is a lone escape; what follows is decoded afresh.
  while (!held_.empty()) {
    keys_.push_back(static_cast<unsigned char>(held_[0]));
    held_.erase(0, 1);
    Decode();
  }
}

int KeyDecoder::Take() {
  if (keys_.empty()) return -1;
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::PushExtended(int scanCode) {
  keys_.push_back(ExtendedKey(scanCode));
}

void KeyDecoder::Decode() {
  size_t pos = 0;
  while (pos < held_.size()) {
    const unsigned char c = static_cast<unsigned char>(held_[pos]);
    if (c == 0) {
      // The PC gives Ctrl-@ as an extended key.
      PushExtended(kCtrlAt);
      ++pos;
      continue;
    }
    if (c != kEscape) {
      keys_.push_back(c);
      ++pos;
      continue;
    }
    held_.erase(0, pos);
    pos = 0;
    const size_t used = DecodeEscape();
    if (used == 0) return;  // wait for the rest, or for Expire
    pos = used;
  }
  held_.clear();
}

size_t KeyDecoder::DecodeEscape() {
  // held_ starts with an escape.
  if (held_.size() < 2) return 0;
  const char second = held_[1];
  if (second == 'O') {
    if (held_.size() < 3) return 0;
    const int key = KeyOfLetter(held_[2]);
    if (key == 0) {
      keys_.push_back(kEscape);
      return 1;
    }
    PushExtended(key);
    return 3;
  }
  if (second != '[') {
    // Escape then an ordinary key (Alt held, or a quick escape): both stand as they are.
    keys_.push_back(kEscape);
    return 1;
  }
  // The Linux console's F1-F5: ESC [ [ A .. E.
  if (held_.size() >= 3 && held_[2] == '[') {
    if (held_.size() < 4) return 0;
    const char letter = held_[3];
    if (letter >= 'A' && letter <= 'E') {
      PushExtended(kF1 + (letter - 'A'));
      return 4;
    }
    keys_.push_back(kEscape);
    return 1;
  }
  // ESC [ parameters final: parameters are digits and semicolons (modifiers are ignored).
  size_t end = 2;
  while (end < held_.size() && ((held_[end] >= '0' && held_[end] <= '9') || held_[end] == ';')) {
    ++end;
  }
  if (end == held_.size()) {
    if (held_.size() < kLongestSequence) return 0;
    keys_.push_back(kEscape);
    return 1;
  }
  const char final = held_[end];
  int number = 0;
  for (size_t i = 2; i < end && held_[i] != ';'; ++i) {
    if (number < 1000) number = number * 10 + (held_[i] - '0');
  }
  int key = 0;
  if (final == '~') {
    key = KeyOfNumber(number);
  } else if (final >= 'A' && final <= 'Z') {
    key = KeyOfLetter(final);
  }
  if (key == 0 && !(final >= 0x40 && final <= 0x7E)) {
    // Not a sequence at all: the escape stands alone.
    keys_.push_back(kEscape);
    return 1;
  }
  // A well-formed sequence for a key the PC does not have is dropped whole.
  if (key != 0) PushExtended(key);
  return end + 1;
}

}  // namespace vexa::platform
