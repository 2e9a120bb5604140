// A full disk under every file vexa writes: VEXA.CNF, a line appended to GT.LOG, DOOR.SYS, and
// a message's text file and control record. The run ends with one clear line naming the file and
// the write fault's code, and every file on the disk is as it was before the run.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FaultBbs.h"

namespace vexa::testing {
namespace {

// A BBS's files with the lock files left out: an empty lock file may be made on a full disk.
std::map<std::string, std::string> DataFiles(const std::string& dir) {
  std::map<std::string, std::string> files = FilesUnder(dir);
  for (auto it = files.begin(); it != files.end();) {
    it = it->first.ends_with(".lock") ? files.erase(it) : std::next(it);
  }
  return files;
}

// GT.LOG lines of a past call, `size` bytes in all, so an appended line can be made to start
// anywhere in a page of the disk.
std::string CallLogOfSize(size_t size) {
  std::string log;
  while (log.size() < size) log += "12-22 10:00   Jane Caller from Demoland\r\n";
  log.resize(size - 2);
  return log + "\r\n";
}

// The sysop area's MESSAGE.CTL made a whole page long by copies of its last record, each with
// the next message number (and its text file), so the next record starts a new page.
void FillControlToAPage(const FaultBbs& bbs) {
  std::string control = bbs.Read("MSGS/MESSAGE.CTL");
  ASSERT_EQ(control.size() % 128, 0u);
  std::string last = control.substr(control.size() - 128);
  int number = static_cast<uint8_t>(last[1]) | static_cast<uint8_t>(last[2]) << 8;
  while (control.size() < 4096) {
    ++number;
    last[1] = static_cast<char>(number & 0xFF);
    last[2] = static_cast<char>(number >> 8);
    control += last;
    char name[16];
    snprintf(name, sizeof name, "%05d.MSG", number);
    bbs.Write(std::string("MSGS/GTMSGS/") + name, "Hi Sam,\r\n");
  }
  bbs.Write("MSGS/MESSAGE.CTL", control);
}

struct FullDiskCase {
  const char* what;
  std::vector<std::string> args;
  std::string input;
  std::string extraSettings;  // added to the demo's VEXA.CNF
  int pagesLeft;              // free pages on the disk when the run starts
  const char* failingFile;    // the file the error line names
  void (*prepare)(const FaultBbs&);
};

TEST(FullDiskTest, EveryWriteOnAFullDiskFailsClearlyAndLeavesTheOldFiles) {
  const FullDiskCase cases[] = {
      {"VEXA.CNF written back after a stamp", {"noANSI", "stamp"}, "", "", 0, "VEXA.CNF", nullptr},
      {"a GT.LOG tag line that would start in a new page",
       {"noANSI", "nowork", "entered", "messages"},
       "",
       "",
       0,
       "GT.LOG",
       [](const FaultBbs& bbs) { bbs.Write("GT.LOG", CallLogOfSize(4096)); }},
      {"a GT.LOG tag line of which only the first bytes fit",
       {"noANSI", "nowork", "entered", "messages"},
       "",
       "",
       0,
       "GT.LOG",
       [](const FaultBbs& bbs) { bbs.Write("GT.LOG", CallLogOfSize(4090)); }},
      {"DOOR.SYS over an older one",
       {"door.sys"},
       "",
       "",
       0,
       "DOOR.SYS",
       [](const FaultBbs& bbs) { bbs.Write("DOOR.SYS", "an older door file\r\n"); }},
      {"a message whose text file does not fit",
       {"noANSI", "verify"},
       "111111111\r\r",
       "VerifyOdds = 1\r\nVerifyTries = 1\r\n",
       0,
       "00003.MSG",
       nullptr},
      {"a message whose text fits and whose control record does not",
       {"noANSI", "verify"},
       "111111111\r\r",
       "VerifyOdds = 1\r\nVerifyTries = 1\r\n",
       1,
       "MESSAGE.CTL",
       FillControlToAPage},
  };
  for (const FullDiskCase& c : cases) {
    SCOPED_TRACE(c.what);
    SmallDisk disk("512k");
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const FaultBbs bbs(disk.path() + "/bbs");
    bbs.Write("VEXA.CNF", bbs.Read("VEXA.CNF") + c.extraSettings);
    if (c.prepare != nullptr) c.prepare(bbs);
    disk.Fill(c.pagesLeft);
    const std::map<std::string, std::string> before = DataFiles(bbs.path());

    const VexaResult result = bbs.Run(c.args, c.input);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, 101) << result.err;
    // One line: the code, the file and the host's reason.
    EXPECT_TRUE(result.err.starts_with("Runtime error 101: ")) << result.err;
    EXPECT_NE(result.err.find(c.failingFile), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("No space left on device"), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;

    const std::map<std::string, std::string> after = DataFiles(bbs.path());
    for (const auto& [name, bytes] : before) {
      const auto found = after.find(name);
      ASSERT_NE(found, after.end()) << name << " is gone";
      EXPECT_TRUE(found->second == bytes)
          << name << " changed: " << bytes.size() << " bytes, now " << found->second.size();
    }
    for (const auto& [name, bytes] : after) {
      EXPECT_TRUE(before.contains(name)) << name << " was left behind";
    }
  }
}

// A disk with room for no more files: neither VEXA.CNF's lock file nor its temporary file nor
// DOOR.SYS's can be made, and the run ends with one clear line, the old files whole.
TEST(FullDiskTest, NoFileLeftToMakeFailsClearlyAndLeavesTheOldFiles) {
  const struct {
    std::vector<std::string> args;
    const char* failingFile;
  } cases[] = {{{"noANSI", "stamp"}, "VEXA.CNF"}, {{"door.sys"}, "DOOR.SYS"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failingFile);
    SmallDisk disk("512k", 64);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const FaultBbs bbs(disk.path() + "/bbs");
    bbs.Write("DOOR.SYS", "an older door file\r\n");
    disk.UseUpFiles();
    const std::map<std::string, std::string> before = FilesUnder(bbs.path());
    const VexaResult result = bbs.Run(c.args);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.err.starts_with("Runtime error ")) << result.err;
    EXPECT_NE(result.err.find(c.failingFile), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_TRUE(FilesUnder(bbs.path()) == before);
  }
}

// Once there is room again the same run works, so the failure left nothing in its way.
TEST(FullDiskTest, TheSameRunWorksOnceThereIsRoom) {
  SmallDisk disk("512k");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const FaultBbs bbs(disk.path() + "/bbs");
  bbs.Write("GT.LOG", CallLogOfSize(4090));
  disk.Fill(0);
  const std::string log = bbs.Read("GT.LOG");
  ASSERT_EQ(bbs.Run({"noANSI", "nowork", "entered", "stamp", "messages"}).exitCode, 101);
  for (const auto& entry : std::filesystem::directory_iterator(disk.path())) {
    if (entry.path().filename().string().starts_with("FILLER.")) {
      std::filesystem::remove(entry.path());
    }
  }
  const VexaResult result = bbs.Run({"noANSI", "nowork", "entered", "stamp", "messages"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string line = "12-23 18:50   ; VEXA Msg 18:45 .\\AREAS\\LOCAL\\ Jane Caller\r\n";
  EXPECT_TRUE(bbs.Read("GT.LOG") == log + line) << bbs.Read("GT.LOG").substr(4000);
  EXPECT_NE(bbs.Read("VEXA.CNF").find("TimeStamp = "), std::string::npos);
  EXPECT_TRUE(TemporaryFilesUnder(bbs.path()).empty());
}

}  // namespace
}  // namespace vexa::testing
