// The PC character set shown on a UTF-8 terminal: each PC character as its UTF-8 text.
#pragma once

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

// True when the locale named by LC_ALL, LC_CTYPE or LANG (the first one set) uses UTF-8.
bool LocaleIsUtf8();

}  // namespace vexa::platform
