// PC characters to UTF-8, for terminals that show UTF-8 rather than the PC character set.
#include "platform/Cp437.h"

#include <stdlib.h>
#include <strings.h>

#include <array>

namespace vexa::platform {
namespace {

// Indexed by the character itself. Cp437ToUtf8 reads only 1 to 31 here and sends 0 through its
// one-byte path.
const char* const kLowGlyphs[32] = {
    "",
    "\xe2\x98\xba",
    "\xe2\x98\xbb",
    "\xe2\x99\xa5",
    "\xe2\x99\xa6",
    "\xe2\x99\xa3",
    "\xe2\x99\xa0",
    "\xe2\x80\xa2",  // 0-7
    "\xe2\x97\x98",
    "\xe2\x97\x8b",
    "\xe2\x97\x99",
    "\xe2\x99\x82",
    "\xe2\x99\x80",
    "\xe2\x99\xaa",
    "\xe2\x99\xab",
    "\xe2\x98\xbc",  // 8-15
    "\xe2\x96\xba",
    "\xe2\x97\x84",
    "\xe2\x86\x95",
    "\xe2\x80\xbc",
    "\xc2\xb6",
    "\xc2\xa7",
    "\xe2\x96\xac",
    "\xe2\x86\xa8",  // 16-23
    "\xe2\x86\x91",
    "\xe2\x86\x93",
    "\xe2\x86\x92",
    "\xe2\x86\x90",
    "\xe2\x88\x9f",
    "\xe2\x86\x94",
    "\xe2\x96\xb2",
    "\xe2\x96\xbc",  // 24-31
};

// Indexed by the character less 128: character 196 is entry 68. PcCharacterOf searches the same
// table the other way, so each entry must be exactly one well-formed character, or typed keys stop
// matching it.
const char* const kHighGlyphs[128] = {
    "\xc3\x87",     "\xc3\xbc",     "\xc3\xa9",     "\xc3\xa2",
    "\xc3\xa4",     "\xc3\xa0",     "\xc3\xa5",     "\xc3\xa7",  // 128-135
    "\xc3\xaa",     "\xc3\xab",     "\xc3\xa8",     "\xc3\xaf",
    "\xc3\xae",     "\xc3\xac",     "\xc3\x84",     "\xc3\x85",  // 136-143
    "\xc3\x89",     "\xc3\xa6",     "\xc3\x86",     "\xc3\xb4",
    "\xc3\xb6",     "\xc3\xb2",     "\xc3\xbb",     "\xc3\xb9",  // 144-151
    "\xc3\xbf",     "\xc3\x96",     "\xc3\x9c",     "\xc2\xa2",
    "\xc2\xa3",     "\xc2\xa5",     "\xe2\x82\xa7", "\xc6\x92",  // 152-159
    "\xc3\xa1",     "\xc3\xad",     "\xc3\xb3",     "\xc3\xba",
    "\xc3\xb1",     "\xc3\x91",     "\xc2\xaa",     "\xc2\xba",  // 160-167
    "\xc2\xbf",     "\xe2\x8c\x90", "\xc2\xac",     "\xc2\xbd",
    "\xc2\xbc",     "\xc2\xa1",     "\xc2\xab",     "\xc2\xbb",  // 168-175
    "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93", "\xe2\x94\x82",
    "\xe2\x94\xa4", "\xe2\x95\xa1", "\xe2\x95\xa2", "\xe2\x95\x96",  // 176-183
    "\xe2\x95\x95", "\xe2\x95\xa3", "\xe2\x95\x91", "\xe2\x95\x97",
    "\xe2\x95\x9d", "\xe2\x95\x9c", "\xe2\x95\x9b", "\xe2\x94\x90",  // 184-191
    "\xe2\x94\x94", "\xe2\x94\xb4", "\xe2\x94\xac", "\xe2\x94\x9c",
    "\xe2\x94\x80", "\xe2\x94\xbc", "\xe2\x95\x9e", "\xe2\x95\x9f",  // 192-199
    "\xe2\x95\x9a", "\xe2\x95\x94", "\xe2\x95\xa9", "\xe2\x95\xa6",
    "\xe2\x95\xa0", "\xe2\x95\x90", "\xe2\x95\xac", "\xe2\x95\xa7",  // 200-207
    "\xe2\x95\xa8", "\xe2\x95\xa4", "\xe2\x95\xa5", "\xe2\x95\x99",
    "\xe2\x95\x98", "\xe2\x95\x92", "\xe2\x95\x93", "\xe2\x95\xab",  // 208-215
    "\xe2\x95\xaa", "\xe2\x94\x98", "\xe2\x94\x8c", "\xe2\x96\x88",
    "\xe2\x96\x84", "\xe2\x96\x8c", "\xe2\x96\x90", "\xe2\x96\x80",  // 216-223
    "\xce\xb1",     "\xc3\x9f",     "\xce\x93",     "\xcf\x80",
    "\xce\xa3",     "\xcf\x83",     "\xc2\xb5",     "\xcf\x84",  // 224-231
    "\xce\xa6",     "\xce\x98",     "\xce\xa9",     "\xce\xb4",
    "\xe2\x88\x9e", "\xcf\x86",     "\xce\xb5",     "\xe2\x88\xa9",  // 232-239
    "\xe2\x89\xa1", "\xc2\xb1",     "\xe2\x89\xa5", "\xe2\x89\xa4",
    "\xe2\x8c\xa0", "\xe2\x8c\xa1", "\xc3\xb7",     "\xe2\x89\x88",  // 240-247
    "\xc2\xb0",     "\xe2\x88\x99", "\xc2\xb7",     "\xe2\x88\x9a",
    "\xe2\x81\xbf", "\xc2\xb2",     "\xe2\x96\xa0", "\xc2\xa0",  // 248-255
};

}  // namespace

std::string_view Cp437ToUtf8(unsigned char c) {
  // Gives the one-byte views something to point at that outlives the call; a view of the parameter
  // would dangle. The glyph tables are static too, so a caller may keep any view returned.
  static constexpr std::array<char, 128> kAscii = [] {
    std::array<char, 128> table{};
    for (int i = 0; i < 128; ++i) table[i] = static_cast<char>(i);
    return table;
  }();
  if (c >= 128) return kHighGlyphs[c - 128];
  if (c == 127) return "\xe2\x8c\x82";
  if (c >= 1 && c < 32) return kLowGlyphs[c];
  // The length is given because conversion from a C string would stop at the NUL and lose
  // character 0.
  return std::string_view(&kAscii[c], 1);
}

void AppendAsUtf8(std::string& out, std::string_view pcText, ControlGlyphs controls) {
  for (char ch : pcText) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // NUL, like the controls listed below, goes out unchanged even under kDraw. Character 3 shows
    // the difference: one byte under kKeep, a three-byte glyph under kDraw.
    const bool control = c < 32 || c == 127;
    if (c < 128 && !control) {
      out += ch;
    } else if (control && (controls == ControlGlyphs::kKeep || c == 0 || c == 7 || c == 8 ||
                           c == 9 || c == 10 || c == 13 || c == 27)) {
      out += ch;
    } else {
      out += Cp437ToUtf8(c);
    }
  }
}

namespace {

// The code point of one well-formed UTF-8 character; 0xFFFFFFFF when it is not one (an overlong
// form, a surrogate, beyond U+10FFFF).
uint32_t DecodeUtf8(std::string_view bytes) {
  // Needs two to four bytes with the continuation bytes already checked: this only masks bits off
  // and would decode a wrong byte without noticing.
  const unsigned char lead = static_cast<unsigned char>(bytes[0]);
  uint32_t code = 0;
  // The smallest code point that needs this many bytes, which exposes overlong forms: E0 80 AF
  // comes to 0x2F, below 0x800, and is refused.
  uint32_t least = 0;
  if (bytes.size() == 2) {
    code = lead & 0x1F;
    least = 0x80;
  } else if (bytes.size() == 3) {
    code = lead & 0x0F;
    least = 0x800;
  } else {
    code = lead & 0x07;
    least = 0x10000;
  }
  for (size_t i = 1; i < bytes.size(); ++i) {
    code = (code << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0xFFFFFFFF;
  return code;
}

// Bytes in all of a character whose first byte is lead; 0 when lead cannot begin one.
size_t Utf8Length(unsigned char lead) {
  // C0 and C1 could only start overlong forms, and F5 and above nothing within U+10FFFF, so they
  // are left out. ASCII also gets 0, which is why Feed deals with it first.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

}  // namespace

unsigned char PcCharacterOf(uint32_t codePoint) {
  if (codePoint < 128) return static_cast<unsigned char>(codePoint);
  // The 0xFFFFFFFF of a failed decode gets this far, equals no glyph's code point and ends as "?".
  for (int c = 128; c < 256; ++c) {
    if (DecodeUtf8(kHighGlyphs[c - 128]) == codePoint) return static_cast<unsigned char>(c);
  }
  return '?';
}

// held_ and needed_ last between calls, so a character may be split over reads: C3 alone appends
// nothing, and A9 in the next call appends 130.
void Utf8Keys::Feed(std::string_view bytes, std::string& pc) {
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (!held_.empty()) {
      if (IsContinuation(c)) {
        held_ += ch;
        if (held_.size() == needed_) {
          pc += static_cast<char>(PcCharacterOf(DecodeUtf8(held_)));
          held_.clear();
        }
        continue;
      }
      // The character was cut short: it is one "?", and this byte starts afresh.
      Expire(pc);
    }
    // held_ is empty by now, whether or not a character was just cut short: C3 followed by A gives
    // "?A".
    if (c < 0x80) {
      pc += ch;
    } else if ((needed_ = Utf8Length(c)) != 0) {
      held_ += ch;
    } else {
      pc += '?';  // a byte that begins no character
    }
  }
}

void Utf8Keys::Expire(std::string& pc) {
  // With nothing held this adds nothing, so it can be called without asking Waiting first.
  if (held_.empty()) return;
  held_.clear();
  pc += '?';
}

bool LocaleIsUtf8() {
  // In the order of precedence POSIX gives them: the first that is set and not empty decides
  // alone, so LC_ALL=C gives false even when LANG is en_US.UTF-8.
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* name : names) {
    const char* value = getenv(name);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view text(value);
    // Four is the length of the shorter spelling, so en_US.utf8 still matches at 6. The
    // five-character comparison there can reach the terminating NUL but not pass it.
    for (size_t i = 0; i + 4 <= text.size(); ++i) {
      if (strncasecmp(value + i, "UTF-8", 5) == 0 || strncasecmp(value + i, "UTF8", 4) == 0) {
        return true;
      }
    }
    return false;
  }
  return false;
}

}  // namespace vexa::platform
