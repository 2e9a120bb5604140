// The order of a message's writes, seen from inside: the whole program runs here in the test's
// own process with the host's write() taken over, which notes, at every write of the message's
// text, whether a file of the text's own name is there already. It never is: the text is written
// under a temporary name and takes its own only once whole, so a run killed during the write
// leaves no half-written message file behind for the BBS. The control record comes last.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "FakePlatform.h"
#include "FaultBbs.h"
#include "app/MainFlow.h"
#include "app/Run.h"

namespace {

// The host path of the message's text file to watch; empty: none.
std::string watchedText;
int textWrites = 0;
int controlWrites = 0;
int writesWithTheNameThere = 0;
bool controlWrittenBeforeText = false;
std::string watchedControl;

std::string PathOf(int fd) {
  char link[64], path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

void Watch(int fd) {
  if (watchedText.empty()) return;
  const std::string path = PathOf(fd);
  struct stat info;
  if (path == watchedControl) {
    ++controlWrites;
    controlWrittenBeforeText = controlWrittenBeforeText || lstat(watchedText.c_str(), &info) != 0;
    return;
  }
  if (!path.starts_with(watchedText)) return;
  ++textWrites;
  if (lstat(watchedText.c_str(), &info) == 0) ++writesWithTheNameThere;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
  Watch(fd);
  return syscall(SYS_write, fd, bytes, size);
}

namespace vexa::testing {
namespace {

TEST(WriteOrderTest, AMessageTextTakesItsNameOnlyWhenWholeAndBeforeItsControlRecord) {
  TempDir top;
  const FaultBbs bbs(top.File("bbs"));
  bbs.Write("VEXA.CNF", bbs.Read("VEXA.CNF") + "VerifyOdds = 1\r\nVerifyTries = 1\r\n");
  FakePlatform host;
  host.environment = {"GTPATH=" + bbs.path()};
  host.remoteEndsWhenEmpty = true;
  host.Keys("111111111\r\r");  // a wrong number: the sysop is sent a message
  std::string errors;
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(bbs.path());
  watchedText = bbs.File("MSGS/GTMSGS/00003.MSG");
  watchedControl = bbs.File("MSGS/MESSAGE.CTL");
  int code = -1;
  {
    vexa::Run run(host, {"noANSI", "verify"});
    code = app::RunProgram(run, errors);
  }
  watchedText.clear();
  std::filesystem::current_path(home);

  EXPECT_EQ(code, 0) << errors;
  ASSERT_TRUE(std::filesystem::exists(bbs.File("MSGS/GTMSGS/00003.MSG")));
  EXPECT_GT(textWrites, 0) << "the text was never written";
  EXPECT_EQ(writesWithTheNameThere, 0) << "the text file had its name while being written";
  EXPECT_GT(controlWrites, 0) << "the control record was never written";
  EXPECT_FALSE(controlWrittenBeforeText) << "the control record came before its text";
}

}  // namespace
}  // namespace vexa::testing
