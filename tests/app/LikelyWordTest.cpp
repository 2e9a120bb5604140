// The word a mistyped command-line word most likely meant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace vexa::app {
namespace {

TEST(LikelyWord, OtherCaseFirstThenTheNearestWithinTwoEdits) {
  std::vector<std::string> known = OptionWordList();
  for (const std::string& command : CommandWordList()) known.push_back(command);
  known.push_back("hello");  // a Define
  const struct {
    std::string typed;
    std::string meant;
  } cases[] = {
      {"ansi?", "ANSI?"},       {"tiem", "time"},      {"gtlgo", "gtlog"},
      {"Messages", "messages"}, {"msgexi", "msgexit"}, {"helllo", "hello"},
      {"doorsys", "door.sys"},  {"xyzzy", ""},         {"q", ""},
      {"netlogger", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LikelyWord(c.typed, known), c.meant) << c.typed;
}

}  // namespace
}  // namespace vexa::app
