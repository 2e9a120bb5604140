// A text file of any content, read in blocks of any size under either Ctrl-Z rule: the lines in
// place and the lines copied are those a plain reading of the whole text finds, each cut where
// asked. The first three bytes choose the block size, the length kept and the rule.
#include <cstdlib>

#include "FuzzBbs.h"
#include "TextLines.h"
#include "platform/FileReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const size_t block = size_t{data[0]} * 4 + 1;
  const size_t maxLength = data[1] == 255 ? SIZE_MAX : data[1];
  const bool onlyLastCtrlZ = (data[2] & 1) != 0;
  const vexa::platform::CtrlZ rule = onlyLastCtrlZ ? vexa::platform::CtrlZ::kEndsTextOnlyAtTheEnd
                                                   : vexa::platform::CtrlZ::kEndsText;
  const std::string_view text(reinterpret_cast<const char*>(data) + 3, size - 3);
  vexa::fuzz::WriteFile("TEXT.TXT", data + 3, size - 3);
  const std::string path = vexa::fuzz::FuzzDir() + "/TEXT.TXT";
  const vexa::platform::PathMap paths;
  vexa::platform::TextReader reader;
  if (reader.Open(paths, path, rule, block)) abort();
  std::vector<std::string> lines;
  while (!reader.AtEnd()) {
    std::string_view line;
    if (reader.NextLine(line, maxLength) || lines.size() > text.size()) abort();
    lines.emplace_back(line);
  }
  if (lines != vexa::testing::PlainLines(text, maxLength, false, onlyLastCtrlZ)) abort();
  if (reader.Open(paths, path, rule, block)) abort();
  lines.clear();
  do {
    std::string line;
    if (reader.ReadLine(line, maxLength) || lines.size() > text.size()) abort();
    lines.push_back(line);
  } while (!reader.AtEnd());
  if (lines != vexa::testing::PlainLines(text, maxLength, true, onlyLastCtrlZ)) abort();
  return 0;
}
