// Text helpers on counted texts: at most 255 bytes, positions counted from 1. They work on
// copies and define exactly what happens at the edges (positions of 0 or less, counts past the
// end, empty texts), because the reports depend on it. Texts are bytes; nothing is decoded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PathMap.h"

namespace vexa::text {

constexpr int kMaxText = 255;

// The text cut to at most maxLength characters: how every bounded text is stored.
std::string Cut(std::string_view text, int maxLength);

std::string Copy(std::string_view text, int index, int count);
std::string RightPart(std::string_view text, int count);
std::string Replicate(std::string_view pattern, int count);
int Position(std::string_view text, std::string_view sought, int start);
int SkipChar(std::string_view text, int start, char c);
int FindChar(std::string_view text, int start, char c);
int SkipCharBack(std::string_view text, int start, char c);
std::string Trim(std::string_view text, char mode, char c);
std::string Translate(std::string_view text, std::string_view replacements, std::string_view sought,
                      char defaultChar);
int WordCount(std::string_view text);
// Every space-separated word of the text, in order: word i is ExtractWords(text, i, 1).
std::vector<std::string> Words(std::string_view text);
int WordStart(std::string_view text, int wordNumber);
int WordLength(std::string_view text, int wordNumber);
std::string ExtractWords(std::string_view text, int first, int count);
void AppendChar(std::string& text, char c);

// The value of an environment variable: the name is upper-cased, the entries are compared as
// stored. Empty when not found.
std::string GetEnvValue(const std::vector<std::string>& environment, std::string_view name);

// True when the path names anything at all: a file, a directory, or (with wildcards) any entry
// a file search for every attribute finds.
bool FileExists(const platform::PathMap& paths, std::string_view path);

// Whole-number reading as the BBS's files use it: an optional sign, then decimal digits; nothing
// may follow. Returns false (and leaves value alone) for anything else or on 32-bit overflow.
bool ParseWholeNumber(std::string_view text, int32_t& value);
// Reads a number where a bad one counts as 0.
int32_t NumberOrZero(std::string_view text);

// A number in decimal, right-aligned in width characters by spaces in front; a longer number is
// written whole.
std::string RightAligned(int64_t value, size_t width);

// A control character (codes 0-31 and 127): what Printable makes "?".
inline bool IsControl(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code < 32 || code == 127;
}

// Data from the BBS's files shown to a caller: control characters (0-31 and 127) become "?" so
// that a name holding an escape sequence cannot reprogram a terminal.
std::string Printable(std::string_view text);
// Whether Printable would change the text: it holds a control character.
bool HasControl(std::string_view text);

}  // namespace vexa::text
