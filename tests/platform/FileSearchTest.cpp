// File search: DOS wildcards on 8.3 names, attribute masks, upper-case names, packed times.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "TempDir.h"
#include "platform/DosNames.h"
#include "platform/FileSearch.h"

namespace vexa::platform {
namespace {

using vexa::testing::TempDir;

// The one upper-casing of the program: ASCII letters only, so PC characters stay as they are.
TEST(UpperTextTest, TouchesOnlyAsciiLetters) {
  EXPECT_EQ(UpperText("gtPath-9_z{a}"), "GTPATH-9_Z{A}");
  EXPECT_EQ(UpperText("\x81\x84x"), "\x81\x84X");
  EXPECT_EQ(UpperText(""), "");
  EXPECT_EQ(UpperAscii('q'), 'Q');
  EXPECT_EQ(UpperAscii('@'), '@');
}

std::vector<std::string> Names(const PathMap& paths, const std::string& pattern, uint8_t mask) {
  std::vector<std::string> names;
  FileSearch search;
  for (bool found = search.First(paths, pattern, mask); found; found = search.Next()) {
    names.push_back(search.Current().name);
  }
  return names;
}

class FileSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.File("out"));
    for (const char* name : {"00010002.OUT", "0001abcd.flo", "readme", "a.b", "longfilename.txt",
                             "two.dots.x", "EXT.LONG", "has space.x", "B.TXT"}) {
      dir.Write(std::string("out/") + name, "12345");
    }
    std::filesystem::create_directories(dir.File("out/SUBDIR"));
    std::filesystem::create_directories(dir.File("out/LongDirectory"));
  }
  TempDir dir;
  PathMap paths{{"VEXA_DRIVE_C=" + dir.path()}};
};

TEST_F(FileSearchTest, WildcardsAsDosMatchesThem) {
  using V = std::vector<std::string>;
  struct Case {
    const char* pattern;
    V names;
  };
  const Case cases[] = {
      {"C:\\OUT\\*.*", V{"00010002.OUT", "0001ABCD.FLO", "A.B", "B.TXT", "README"}},
      {"C:\\out\\*.OUT", V{"00010002.OUT"}},
      {"C:\\OUT\\0001????.*", V{"00010002.OUT", "0001ABCD.FLO"}},
      {"C:\\OUT\\*.?", V{"A.B", "README"}},  // a ? also matches an absent character
      {"C:\\OUT\\*", V{"README"}},           // no extension in the pattern: none in the name
      {"C:\\OUT\\?.*", V{"A.B", "B.TXT"}},
      {"C:\\OUT\\*.fl*", V{"0001ABCD.FLO"}},
      {"C:\\OUT\\0*2.OUT", V{"00010002.OUT"}},  // after a star, the rest of the name is free
      {"C:\\NOWHERE\\*.*", V{}},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(paths, c.pattern, 0), c.names) << c.pattern;
}

TEST_F(FileSearchTest, DirectoriesOnlyWithTheirBit) {
  EXPECT_EQ(Names(paths, "C:\\OUT\\S*.*", 0), std::vector<std::string>{});
  EXPECT_EQ(Names(paths, "C:\\OUT\\S*.*", kAttrDirectory), std::vector<std::string>{"SUBDIR"});
  FileSearch search;
  ASSERT_TRUE(search.First(paths, "C:\\OUT\\SUBDIR", kAttrAny));
  EXPECT_EQ(search.Current().attributes & kAttrDirectory, kAttrDirectory);
  EXPECT_FALSE(search.First(paths, "C:\\OUT\\SUBDIR", kAttrReadOnly | kAttrArchive));
  // Names beyond 8.3 are not listed, directories included.
  EXPECT_EQ(Names(paths, "C:\\OUT\\L*.*", kAttrAny), std::vector<std::string>{});
}

TEST_F(FileSearchTest, EntryDetails) {
  struct tm when {};
  when.tm_year = 95, when.tm_mon = 4, when.tm_mday = 21, when.tm_hour = 9, when.tm_min = 7;
  when.tm_sec = 31, when.tm_isdst = -1;
  const time_t stamp = mktime(&when);
  // Not const: the Windows utime takes a pointer to a changeable one.
  struct utimbuf times {
    stamp, stamp
  };
  ASSERT_EQ(utime(dir.File("out/0001abcd.flo").c_str(), &times), 0);
  chmod(dir.File("out/0001abcd.flo").c_str(), 0444);

  FileSearch search;
  ASSERT_TRUE(search.First(paths, "\\out\\0001abcd.FLO", 0));
  const FoundFile& found = search.Current();
  EXPECT_EQ(found.name, "0001ABCD.FLO");
  EXPECT_EQ(found.size, 5);
  // 1995-05-21 09:07:30 (seconds in twos).
  EXPECT_EQ(found.packedTime, ((15u << 9 | 5u << 5 | 21u) << 16) | (9u << 11 | 7u << 5 | 15u));
  EXPECT_EQ(found.attributes, kAttrArchive | kAttrReadOnly);
  EXPECT_FALSE(search.Next());
  // Past the end, and after a search that found nothing, the entry is empty.
  EXPECT_EQ(search.Current().name, "");
  ASSERT_FALSE(search.First(paths, "\\out\\MISSING.X", kAttrAny));
  EXPECT_EQ(search.Current().name, "");
  EXPECT_EQ(search.Current().size, 0);
}

// A directory large enough to be described on several threads: every name, each with its own
// size, in name order; names that differ only in case both come, and the order stays the same.
TEST(FileSearchLargeTest, ManyNamesInNameOrderWithTheirSizes) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("big"));
  std::vector<std::string> expected;
  std::map<std::string, int64_t> sizeOf;
  for (int i = 0; i < 3000; ++i) {
    char name[16];
    // Written in an order unlike the names' own.
    snprintf(name, sizeof name, "%c%07d.%03d", "BGRDX"[i % 5], (i * 7919) % 10000000, i % 1000);
    dir.Write(std::string("big/") + name, std::string(static_cast<size_t>(i % 97), 'x'));
    expected.push_back(name);
    sizeOf[name] = i % 97;
  }
  std::sort(expected.begin(), expected.end());
  PathMap paths{{"VEXA_DRIVE_C=" + dir.path()}};
  FileSearch search;
  std::vector<std::string> names;
  for (bool found = search.First(paths, "C:\\BIG\\*.*", 0); found; found = search.Next()) {
    const FoundFile& file = search.Current();
    names.push_back(file.name);
    EXPECT_EQ(file.size, sizeOf[file.name]) << file.name;
  }
  EXPECT_EQ(names, expected);

#ifndef _WIN32
  // Two host names for one DOS name: both are listed, next to each other, the same way twice.
  // (Windows keeps names that differ only in case as one file.)
  dir.Write("big/b0000000.000", "lower");
  std::vector<std::string> twice[2];
  std::vector<int64_t> sizes[2];
  for (int run = 0; run < 2; ++run) {
    for (bool found = search.First(paths, "C:\\BIG\\*.*", 0); found; found = search.Next()) {
      twice[run].push_back(search.Current().name);
      sizes[run].push_back(search.Current().size);
    }
  }
  EXPECT_EQ(twice[0], twice[1]);
  EXPECT_EQ(sizes[0], sizes[1]);
  ASSERT_EQ(twice[0].size(), expected.size() + 1);
  EXPECT_TRUE(std::is_sorted(twice[0].begin(), twice[0].end()));
  EXPECT_EQ(std::count(twice[0].begin(), twice[0].end(), "B0000000.000"), 2);
#endif
}

TEST(PackDosTimeTest, HeldToTheDosRange) {
  EXPECT_EQ(PackDosTime(0), (0u << 9 | 1u << 5 | 1u) << 16);  // before 1980: 1980-01-01 00:00
}

TEST_F(FileSearchTest, PathExists) {
  EXPECT_TRUE(PathExists(paths, "C:\\OUT\\B.TXT"));
  EXPECT_TRUE(PathExists(paths, "C:\\out\\b.txt"));
  EXPECT_TRUE(PathExists(paths, "C:\\OUT\\SUBDIR"));
  EXPECT_TRUE(PathExists(paths, "C:\\OUT\\longfilename.txt"));  // named exactly, not listed
  EXPECT_TRUE(PathExists(paths, "C:\\OUT\\*.OUT"));
  EXPECT_FALSE(PathExists(paths, "C:\\OUT\\*.ZZZ"));
  EXPECT_FALSE(PathExists(paths, "C:\\OUT\\MISSING"));
  EXPECT_FALSE(PathExists(paths, ""));
}

}  // namespace
}  // namespace vexa::platform
