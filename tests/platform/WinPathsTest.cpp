// Paths on Windows: a drive letter is the real drive unless VEXA_DRIVE_X maps it, names are found
// whatever their case, names are in the ANSI code page as the emulator's ANSI calls make them,
// and paths past the old 260-character limit are reached. (Other hosts have PathMapTest.)
#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/FileReaders.h"
#include "platform/FileSearch.h"
#include "platform/FileWrites.h"
#include "platform/PathMap.h"

namespace vexa::platform {
namespace {

using vexa::testing::TempDir;

std::string ReadAll(const PathMap& paths, const std::string& bbsPath) {
  SharedFile file;
  if (file.Open(paths, bbsPath)) return "(not opened)";
  std::string text(4096, '\0');
  size_t got = 0;
  if (file.Read(text.data(), text.size(), got)) return "(not read)";
  text.resize(got);
  return text;
}

TEST(WinPathsTest, DrivesAreRealUnlessMapped) {
  TempDir dir;
  struct Case {
    std::vector<std::string> environment;
    const char* bbsPath;
    std::string host;
  };
  const Case cases[] = {
      {{"VEXA_DRIVE_C=" + dir.File("c")}, "C:\\GT\\GT.LOG", dir.File("c") + "/GT/GT.LOG"},
      {{"VEXA_DRIVE_C=" + dir.File("c")}, "E:\\MAILOUT\\", "E:/MAILOUT/"},
      {{}, "c:\\GT\\GT.CNF", "C:/GT/GT.CNF"},
      {{"VEXA_DRIVE=D"}, "\\MAILOUT\\X.PKT", "D:/MAILOUT/X.PKT"},
      {{"VEXA_DRIVE=D", "VEXA_DRIVE_D=" + dir.File("d")},
       "\\MAILOUT\\X.PKT",
       dir.File("d") + "/MAILOUT/X.PKT"},
      {{}, "GT.LOG", "GT.LOG"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathMap(c.environment).Resolve(c.bbsPath), c.host) << c.bbsPath;
  }
}

TEST(WinPathsTest, NamesAreFoundWhateverTheirCase) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("c/Gt/logs"));
  dir.Write("c/Gt/logs/Gt.Log", "a call\r\n");
  const PathMap paths({"VEXA_DRIVE_C=" + dir.File("c")});
  EXPECT_EQ(ReadAll(paths, "C:\\GT\\LOGS\\GT.LOG"), "a call\r\n");
  FileSearch search;
  ASSERT_TRUE(search.First(paths, "C:\\GT\\LOGS\\*.LOG", kAttrAny));
  EXPECT_EQ(search.Current().name, "GT.LOG");
  EXPECT_EQ(search.Current().size, 8);
  EXPECT_FALSE(search.Next());
}

// A name made through the ANSI calls, as the DOS emulator makes the BBS's files, is the same
// bytes to vexa: opened by them and listed as them.
TEST(WinPathsTest, NamesAreInTheAnsiCodePage) {
  TempDir dir;
  const std::string name = "CAF\xC9.TXT";
  const std::string path = dir.File(name);
  HANDLE made = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(made, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(made, "menu", 4, &written, nullptr);
  CloseHandle(made);
  const PathMap paths;
  EXPECT_EQ(ReadAll(paths, path), "menu");
  FileSearch search;
  ASSERT_TRUE(search.First(paths, dir.File("*.TXT"), kAttrAny));
  EXPECT_EQ(search.Current().name, name);
  ASSERT_FALSE(AppendToFile(paths, path, "+"));
  EXPECT_EQ(ReadAll(paths, path), "menu+");
}

TEST(WinPathsTest, PathsPastTheOldLimitAreReached) {
  TempDir dir;
  std::string deep = dir.path();
  std::vector<std::wstring> made;  // removed deepest first at the end, in the long form
  while (deep.size() < 300) {
    deep += "/" + std::string(40, 'D');
    made.push_back(L"\\\\?\\" + std::filesystem::path(deep).make_preferred().wstring());
    ASSERT_TRUE(CreateDirectoryW(made.back().c_str(), nullptr));
  }
  const PathMap paths;
  const std::string file = deep + "/VEXA.CNF";
  ASSERT_FALSE(WriteWholeFile(paths, file, "old"));
  ASSERT_FALSE(WriteWholeFile(paths, file, "new"));
  EXPECT_EQ(ReadAll(paths, file), "new");
  FileSearch search;
  ASSERT_TRUE(search.First(paths, deep + "/*.*", kAttrAny));
  EXPECT_EQ(search.Current().name, "VEXA.CNF");
  EXPECT_FALSE(search.Next());  // no temporary file left beside it
  ASSERT_FALSE(RemoveFile(paths, file));
  for (auto at = made.rbegin(); at != made.rend(); ++at) RemoveDirectoryW(at->c_str());
}

}  // namespace
}  // namespace vexa::platform
#endif
