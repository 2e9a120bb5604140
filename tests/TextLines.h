// The lines of a text as a plain reading of all its bytes at once finds them, for holding the
// block-by-block line reader to, and texts whose line ends fall on the edges of its blocks.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::testing {

// A Ctrl-Z ends the text (with onlyLastCtrlZ, only one that is the last byte does, and one
// elsewhere is a character); a line ends at CR LF, LF or a lone CR; the last line needs no end;
// each line keeps its first maxLength characters. With oneAtLeast (a loop that reads a line
// before it tests the end), a text with no line gives one empty line.
inline std::vector<std::string> PlainLines(std::string_view bytes, size_t maxLength,
                                           bool oneAtLeast, bool onlyLastCtrlZ = false) {
  const std::string_view text = !onlyLastCtrlZ ? bytes.substr(0, bytes.find('\x1a'))
                                : !bytes.empty() && bytes.back() == '\x1a'
                                    ? bytes.substr(0, bytes.size() - 1)
                                    : bytes;
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t stop = std::min(text.find_first_of("\r\n", at), text.size());
    lines.emplace_back(text.substr(at, std::min(stop - at, maxLength)));
    at = stop + 1;
    if (stop < text.size() && text[stop] == '\r' && at < text.size() && text[at] == '\n') ++at;
  }
  if (lines.empty() && oneAtLeast) lines.emplace_back();
  return lines;
}

// Texts of one line repeated, with the bytes of a cut put just before and from every multiple of
// 16 KB up to 256 KB (so also at every edge of larger blocks of a power of two up to there): a
// CR LF split, a lone CR or LF at the edge, long lines across it, a Ctrl-Z just past it.
inline std::vector<std::string> TextsCutAtBlockEdges(const std::string& line) {
  const struct {
    std::string before, from;
  } cuts[] = {
      {"\r", "\n"},
      {"\r", "2/2     555 x"},
      {"\n", "\n"},
      {"", "\r\n"},
      {std::string(300, 'a'), std::string(300, 'b') + "\r\n"},
      {"3/3     ", std::string(70000, 'c') + "\n"},
      {"4/4     " + std::string(250, 'd'), std::string(20000, 'e') + "\r"},
      {"\r\n",
       "\x1a"
       "5/5"},
      {"\r", "\x1a\n"},
      {"6/6", "\x1a\r\n"},
  };
  std::vector<std::string> texts;
  for (const auto& cut : cuts) {
    std::string text;
    for (size_t boundary = 16384; boundary <= 262144; boundary += 16384) {
      if (text.size() + cut.before.size() > boundary) continue;
      while (text.size() + line.size() + cut.before.size() <= boundary) text += line;
      text += std::string(boundary - cut.before.size() - text.size(), 'p') + cut.before + cut.from;
    }
    texts.push_back(text + line + "8/8");
  }
  return texts;
}

}  // namespace vexa::testing
