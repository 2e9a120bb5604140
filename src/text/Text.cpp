// Text helpers on counted texts. Every function works on a copy of its arguments (only
// AppendChar changes the text it is given) and handles the edges exactly: positions of 0 or
// less, counts past the end and empty texts each have one defined answer.
#include "text/Text.h"

#include "platform/DosNames.h"
#include "platform/FileSearch.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace vexa::text {

namespace {

constexpr char kSpace = ' ';

int Length(std::string_view text) {
  return static_cast<int>(text.size());
}

// The character at position (counted from 1); the caller keeps position in 1..length.
char At(std::string_view text, int position) {
  return text[static_cast<size_t>(position - 1)];
}

}  // namespace

std::string Cut(std::string_view text, int maxLength) {
  if (maxLength <= 0) return {};
  if (Length(text) <= maxLength) return std::string(text);
  return std::string(text.substr(0, static_cast<size_t>(maxLength)));
}

std::string Copy(std::string_view text, int index, int count) {
  const int length = Length(text);
  if (index > length) return {};
  if (index <= 0) index = 1;
  if (count <= 0) return {};
  const int available = length - index + 1;
  const int taken = std::min(count, available);
  return std::string(text.substr(static_cast<size_t>(index - 1), static_cast<size_t>(taken)));
}

std::string RightPart(std::string_view text, int count) {
  if (text.empty() || count <= 0) return {};
  if (count >= Length(text)) return std::string(text);
  return std::string(text.substr(text.size() - static_cast<size_t>(count)));
}

std::string Replicate(std::string_view pattern, int count) {
  count = std::clamp(count, 0, kMaxText);
  if (pattern.empty() || count == 0) return {};
  // The pattern repeated count times, cut at kMaxText.
  const size_t total =
      std::min(pattern.size() * static_cast<size_t>(count), static_cast<size_t>(kMaxText));
  std::string result;
  result.reserve(total);
  while (result.size() < total) result.append(pattern.substr(0, total - result.size()));
  return result;
}

int Position(std::string_view text, std::string_view sought, int start) {
  if (start <= 0) start = 1;
  const int last = Length(text) - Length(sought) + 1;
  for (int i = start; i <= last; ++i) {
    if (text.substr(static_cast<size_t>(i - 1), sought.size()) == sought) return i;
  }
  return 0;
}

int SkipChar(std::string_view text, int start, char c) {
  const int length = Length(text);
  if (start > length) return start;
  if (start <= 0) start = 1;
  int p = start;
  while (p <= length && At(text, p) == c) ++p;
  return p;
}

int FindChar(std::string_view text, int start, char c) {
  const int length = Length(text);
  if (start > length) return start;
  if (start <= 0) start = 1;
  int p = start;
  while (p <= length && At(text, p) != c) ++p;
  return p;
}

int SkipCharBack(std::string_view text, int start, char c) {
  const int length = Length(text);
  if (start <= 0 || start > length) start = length;
  for (int p = start; p >= 1; --p) {
    if (At(text, p) != c) return p;
  }
  return 0;
}

std::string Trim(std::string_view text, char mode, char c) {
  const bool leading = mode == 'L' || mode == 'l' || mode == 'B' || mode == 'b';
  const bool trailing = mode == 'T' || mode == 't' || mode == 'B' || mode == 'b';
  const int from = leading ? SkipChar(text, 0, c) : 1;
  const int to = trailing ? SkipCharBack(text, 0, c) : Length(text);
  if (to - from + 1 <= 0) return {};
  return Copy(text, from, to - from + 1);
}

std::string Translate(std::string_view text, std::string_view replacements, std::string_view sought,
                      char defaultChar) {
  std::string result(text);
  for (char& c : result) {
    const size_t found = sought.find(c);
    if (found == std::string_view::npos) continue;
    c = found < replacements.size() ? replacements[found] : defaultChar;
  }
  return result;
}

int WordCount(std::string_view text) {
  int count = 0;
  bool inWord = false;
  for (char c : text) {
    if (c == kSpace) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      ++count;
    }
  }
  return count;
}

int WordStart(std::string_view text, int wordNumber) {
  if (text.empty()) return 0;
  int p = 1;
  for (int i = 1; i <= wordNumber; ++i) {
    p = SkipChar(text, p, kSpace);
    if (i < wordNumber) p = FindChar(text, p, kSpace);
    // Once past the end the position stays there, so there is no word this far on.
    if (p > Length(text)) return 0;
  }
  return p > Length(text) ? 0 : p;
}

int WordLength(std::string_view text, int wordNumber) {
  const int p = WordStart(text, wordNumber);
  if (p == 0) return 0;
  return FindChar(text, p, kSpace) - p;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    const size_t end = std::min(text.find(' ', at), text.size());
    words.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

std::string ExtractWords(std::string_view text, int first, int count) {
  const int words = WordCount(text);
  if (words == 0 || first > words) return {};
  if (first < 1) first = 1;
  if (count < 1) count = words;
  // Computed wide so that a huge count cannot overflow.
  const int64_t last = std::min<int64_t>(int64_t{first} + count - 1, words);
  const int lastWord = static_cast<int>(last);
  const int s = WordStart(text, first);
  const int e = WordStart(text, lastWord) + WordLength(text, lastWord);
  return Copy(text, s, e - s);
}

void AppendChar(std::string& text, char c) {
  if (Length(text) < kMaxText) text.push_back(c);
}

std::string GetEnvValue(const std::vector<std::string>& environment, std::string_view name) {
  const std::string upperName = platform::UpperText(name);
  for (const std::string& entry : environment) {
    // An empty entry ends the block.
    if (entry.empty()) break;
    if (entry.size() <= upperName.size()) continue;
    if (entry.compare(0, upperName.size(), upperName) != 0) continue;
    if (entry[upperName.size()] != '=') continue;
    std::string value;
    for (size_t i = upperName.size() + 1; i < entry.size(); ++i) {
      // A NUL ends the entry, as in the DOS block.
      if (entry[i] == '\0') break;
      AppendChar(value, entry[i]);
    }
    return value;
  }
  return {};
}

bool FileExists(const platform::PathMap& paths, std::string_view path) {
  return platform::PathExists(paths, path);
}

bool ParseWholeNumber(std::string_view text, int32_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size()) return false;
  // Gathered wide, one past the largest value, so that the most negative 32-bit value reads too.
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
  }
  const int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > std::numeric_limits<int32_t>::max() ||
      signedValue < std::numeric_limits<int32_t>::min()) {
    return false;
  }
  value = static_cast<int32_t>(signedValue);
  return true;
}

int32_t NumberOrZero(std::string_view text) {
  int32_t value = 0;
  return ParseWholeNumber(text, value) ? value : 0;
}

std::string Printable(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (IsControl(c)) c = '?';
  }
  return result;
}

bool HasControl(std::string_view text) {
  // Eight bytes at a time (every text shown to a caller comes here): a byte below 32 or one of
  // 127 sets its high bit in the test word; bytes from 128 up never do. The last bytes are
  // tested in the word that ends the text; a text shorter than a word byte by byte.
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  if (text.size() < 8) return std::any_of(text.begin(), text.end(), IsControl);
  const auto controlAt = [&text](size_t at) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    const uint64_t below32 = (word - 32 * kOnes) & ~word;
    const uint64_t del = word ^ (127 * kOnes);
    const uint64_t is127 = (del - kOnes) & ~del;
    return ((below32 | is127) & kHighs) != 0;
  };
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    if (controlAt(at)) return true;
  }
  return at < text.size() && controlAt(text.size() - 8);
}

std::string RightAligned(int64_t value, size_t width) {
  char digits[24];
  const char* const last = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const auto length = static_cast<size_t>(last - digits);
  if (length >= width) return std::string(digits, length);
  std::string result(width, ' ');
  std::copy(static_cast<const char*>(digits), last,
            result.end() - static_cast<std::ptrdiff_t>(length));
  return result;
}

}  // namespace vexa::text
