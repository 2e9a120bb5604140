// BBS paths onto host paths: drive letters, the current drive, case, native paths.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "TempDir.h"
#include "platform/PathMap.h"

namespace vexa::platform {
namespace {

using vexa::testing::TempDir;

class PathMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.File("c/GT/Logs"));
    std::filesystem::create_directories(dir.File("d/Mail"));
    dir.Write("c/GT/Logs/gt.log", "x");
    dir.Write("c/GT/Logs/GT.LOG.old", "x");
  }
  TempDir dir;
};

TEST_F(PathMapTest, DrivesAndCase) {
  const PathMap paths({"VEXA_DRIVE_C=" + dir.File("c"), "VEXA_DRIVE_D=" + dir.File("d") + "/"});
  struct Case {
    const char* bbsPath;
    std::string host;
  };
  const Case cases[] = {
      // Found as written, then ignoring case element by element.
      {"C:\\GT\\Logs\\gt.log", dir.File("c/GT/Logs/gt.log")},
      {"C:\\gt\\LOGS\\GT.LOG", dir.File("c/GT/Logs/gt.log")},
      {"c:\\GT\\LOGS\\", dir.File("c/GT/Logs/")},
      // A leading backslash is on drive C when VEXA_DRIVE is unset.
      {"\\GT\\LOGS\\GT.LOG", dir.File("c/GT/Logs/gt.log")},
      // A root given with a final slash is not doubled.
      {"D:\\MAIL\\", dir.File("d/Mail/")},
      // A missing element keeps the rest as written.
      {"C:\\GT\\NOPE\\gt.LOG", dir.File("c/GT/NOPE/gt.LOG")},
      // A drive with no variable is the host's root.
      {"E:\\tmp", "/tmp"},
  };
  for (const Case& c : cases) EXPECT_EQ(paths.Resolve(c.bbsPath), c.host) << c.bbsPath;
}

TEST_F(PathMapTest, CurrentDriveFromEnvironment) {
  const PathMap paths({"VEXA_DRIVE=d", "VEXA_DRIVE_D=" + dir.File("d")});
  EXPECT_EQ(paths.Resolve("\\mail\\X.PKT"), dir.File("d/Mail/X.PKT"));
}

TEST_F(PathMapTest, TheDriveOfAPathAndWhetherItIsMapped) {
  const struct {
    std::vector<std::string> environment;
    std::string path;
    char drive;
    bool mapped;
  } cases[] = {
      {{"VEXA_DRIVE_E=/e"}, "e:\\MAILOUT\\", 'E', true},
      {{}, "C:\\GT\\GT.LOG", 'C', false},
      {{"VEXA_DRIVE=D", "VEXA_DRIVE_D=/d"}, "\\MAILOUT\\", 'D', true},
      {{"VEXA_DRIVE=1"}, "\\MAILOUT\\", 'C', false},  // no letter: the current drive is C
      {{"VEXA_DRIVE_C="}, "\\", 'C', false},          // an empty value maps nothing
      {{}, "/srv/bbs/GT.CNF", 0, false},
      {{}, "GT.LOG", 0, false},
  };
  for (const auto& c : cases) {
    const PathMap paths(c.environment);
    EXPECT_EQ(paths.DriveOf(c.path), c.drive) << c.path;
    if (c.drive != 0) {
      EXPECT_EQ(paths.DriveMapped(c.drive), c.mapped) << c.path;
    }
  }
}

TEST_F(PathMapTest, NativePathsAndMixedSeparators) {
  const PathMap paths;
  // A native path stands as it is; DOS parts joined onto it are still separated and matched.
  EXPECT_EQ(paths.Resolve(dir.File("c/GT/Logs/gt.log")), dir.File("c/GT/Logs/gt.log"));
  EXPECT_EQ(paths.Resolve(dir.File("c/GT") + "/LOGS\\GT.LOG"), dir.File("c/GT/Logs/gt.log"));
  // An exact match wins over one ignoring case.
  dir.Write("c/GT/Logs/GT.LOG", "y");
  EXPECT_EQ(paths.Resolve(dir.File("c/GT/Logs/GT.LOG")), dir.File("c/GT/Logs/GT.LOG"));
}

TEST_F(PathMapTest, RelativePathsFromWorkingDirectory) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.File("c/GT"));
  const PathMap paths;
  EXPECT_EQ(paths.Resolve("logs\\GT.LOG"), "Logs/gt.log");
  EXPECT_EQ(paths.Resolve("DOOR.SYS"), "DOOR.SYS");
  std::filesystem::current_path(before);
}

}  // namespace
}  // namespace vexa::platform
