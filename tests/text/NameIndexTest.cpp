// The flat name index gives what a walk of the records would: the first record of a name, or
// the last when later records take names over, through growth and crowded slots alike.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "text/NameIndex.h"

namespace vexa::text {
namespace {

TEST(NameIndexTest, FindsTheFirstOrTheLastRecordOfEachNameAsAWalkWould) {
  // Names repeat, differ only in case or by a trailing space, and include the empty name.
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) {
    names.push_back("Caller " + std::to_string(i % 1100));
    if (i % 7 == 0) names.push_back("caller " + std::to_string(i % 1100));
    if (i % 11 == 0) names.push_back("Caller " + std::to_string(i % 1100) + " ");
  }
  names.push_back("");
  const auto keyOf = [&](uint32_t number) -> std::string_view { return names[number]; };
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "later records take over" : "first record kept");
    NameIndex index;
    std::map<std::string, int64_t> walk;
    for (size_t i = 0; i < names.size(); ++i) {
      index.Add(names[i], static_cast<uint32_t>(i), replace, keyOf);
      if (replace || walk.count(names[i]) == 0) walk[names[i]] = static_cast<int64_t>(i);
    }
    for (const auto& [name, number] : walk) EXPECT_EQ(index.Find(name, keyOf), number) << name;
    for (const char* missing : {"Caller 1100", "Caller", "aller 1", "Caller 10  "}) {
      EXPECT_EQ(index.Find(missing, keyOf), -1) << missing;
    }
  }
  EXPECT_EQ(NameIndex().Find("Caller 1", keyOf), -1);
}

}  // namespace
}  // namespace vexa::text
