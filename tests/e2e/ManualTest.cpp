// The manual page describes every word the command line knows and every key the built program
// writes VEXA.CNF with: a word added to the program without its manual entry fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "BbsDir.h"
#include "app/CommandLine.h"

namespace vexa::app {
namespace {

std::string ReadManual() {
  std::ifstream in(std::string(VEXA_SOURCE_DIR) + "/docs/vexa.1");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// An entry of the manual names a word in bold at the start of its paragraph.
bool HasEntry(const std::string& manual, const std::string& word) {
  return manual.find(".B " + word + "\n") != std::string::npos ||
         manual.find(".B " + word + " ") != std::string::npos ||
         manual.find(".BR " + word + " ") != std::string::npos;
}

TEST(Manual, DescribesEveryCommandAndOptionWord) {
  const std::string manual = ReadManual();
  ASSERT_FALSE(manual.empty());
  for (const std::string& word : CommandWordList()) EXPECT_TRUE(HasEntry(manual, word)) << word;
  for (const std::string& word : OptionWordList()) EXPECT_TRUE(HasEntry(manual, word)) << word;
}

TEST(Manual, DescribesEveryKeyTheSettingsFileIsWrittenWith) {
  const std::string manual = ReadManual();
  testing::BbsDir bbs;
  bbs.Write("GT.CNF", "LO .\r\n");
  const testing::VexaResult result = bbs.Run({"LF"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::istringstream written(bbs.Read("VEXA.CNF"));
  std::string line;
  int keys = 0;
  while (std::getline(written, line)) {
    const std::string key = line.substr(0, line.find(' '));
    if (key.empty()) continue;
    ++keys;
    EXPECT_TRUE(HasEntry(manual, key)) << key;
  }
  EXPECT_GT(keys, 20);
}

}  // namespace
}  // namespace vexa::app
