// The PC character set shown on a UTF-8 terminal: each PC character as its UTF-8 text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa::platform {

// The UTF-8 form of a PC character: the glyph of 1-31 and 127 as the PC screen draws them,
// the letters, lines and signs of 128-255; other characters stand for themselves.
std::string_view Cp437ToUtf8(unsigned char c);

// How control characters are treated when text is translated.
enum class ControlGlyphs {
  kKeep,  // 0-31 and 127 go out unchanged (the caller's line: escape sequences must pass)
  kDraw,  // drawn as the PC screen draws them, except bell, backspace, tab, LF, CR and escape
};

// Appends the text translated to UTF-8.
void AppendAsUtf8(std::string& out, std::string_view pcText, ControlGlyphs controls);

// The PC character of a Unicode character: itself below 128, the PC character 128-255 that is
// shown as it, and "?" for a character the PC set does not have. (The glyphs of 1-31 and 127
// are not taken back: a typed symbol must not become a control key such as Enter.)
unsigned char PcCharacterOf(uint32_t codePoint);

// Keys typed in UTF-8, turned into PC characters: each character typed is one PC character,
// and a sequence that is not UTF-8 is one "?". A character whose bytes have not all come yet is
// held until they do, or until Expire.
class Utf8Keys {
 public:
  // Appends the PC characters of the bytes to pc.
  void Feed(std::string_view bytes, std::string& pc);
  // True while the start of a character is held.
  bool Waiting() const { return !held_.empty(); }
  // The rest did not come: the held start is one "?".
  void Expire(std::string& pc);

 private:
  std::string held_;
  size_t needed_ = 0;  // bytes the held character has in all
};

// True when the locale named by LC_ALL, LC_CTYPE or LANG (the first one set) uses UTF-8.
bool LocaleIsUtf8();

}  // namespace vexa::platform
