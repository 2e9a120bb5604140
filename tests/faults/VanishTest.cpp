// A BBS file that another program removes between the moment vexa finds it and the moment it
// opens it: the whole program, run here in the test's own process, with the host's open()
// taken over so that the file named goes at its first opening for reading. Each run either
// reports the file as missing and goes on, or ends at once with one line naming the file and
// code 2; it never crashes, never shows the caller a half-read file, and never writes VEXA.CNF
// after such an end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdarg.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "FaultBbs.h"
#include "app/MainFlow.h"
#include "app/Run.h"

namespace {

// The name (last path element) to remove at its first opening for reading; empty: none.
std::string vanishName;
bool vanished = false;

void MaybeVanish(const char* path, int flags) {
  if (vanishName.empty() || vanished || path == nullptr) return;
  if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_DIRECTORY) != 0) return;
  const char* slash = std::strrchr(path, '/');
  if (vanishName != (slash == nullptr ? path : slash + 1)) return;
  if (unlink(path) == 0) vanished = true;
}

int OpenAt(int dir, const char* path, int flags, mode_t mode) {
  MaybeVanish(path, flags);
  return static_cast<int>(syscall(SYS_openat, dir, path, flags, mode));
}

mode_t ModeOf(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

// The program's opens (and only those of code linked into this test) come here first.
extern "C" {
// The checked forms the C library's headers turn some opens into; they have no declaration of
// their own there.
int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenAt(AT_FDCWD, path, flags, mode);
}
int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenAt(AT_FDCWD, path, flags, mode);
}
int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  return OpenAt(dir, path, flags, mode);
}
int __open_2(const char* path, int flags) {
  return OpenAt(AT_FDCWD, path, flags, 0);
}
int __open64_2(const char* path, int flags) {
  return OpenAt(AT_FDCWD, path, flags, 0);
}
}

namespace vexa::testing {
namespace {

struct VanishCase {
  const char* file;               // the name that vanishes
  const char* shownPath;          // the path as vexa names it
  std::vector<std::string> args;  // words of a run that reads it
};

TEST(VanishTest, AFileGoneBetweenTheSearchAndTheOpenIsMissingOrAClearError) {
  const VanishCase cases[] = {
      {"VEXA.CNF", "VEXA.CNF", {"time"}},
      {"GTUSER.BBS", "GTUSER.BBS", {"door", "time"}},
      {"USER.CTL", "USER.CTL", {"noANSI", "sysop", "verify"}},
      {"SYSOP.BBS", "SYSOP.BBS", {"noANSI", "verify"}},
      {"NODELIST.BBS", "NODELIST.BBS", {"noANSI", "nettots", "netlog"}},
      {"GTNET.LOG", "GTNET.LOG", {"noANSI", "netlog"}},
      {"GTMDIR.BBS", "GTMDIR.BBS", {"noANSI", "messages"}},
      {"MESSAGE.CTL", "MESSAGE.CTL", {"noANSI", "sysop", "messages"}},
      {"USER_MSG.CTL", "USER_MSG.CTL", {"noANSI", "sysop", "members", "messages"}},
      {"R0000045.124", "R0000045.124", {"noANSI", "outbound"}},
  };
  const std::filesystem::path home = std::filesystem::current_path();
  for (const VanishCase& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir top;
    const FaultBbs bbs(top.File("bbs"));
    bbs.Write("VEXA.CNF",
              bbs.Read("VEXA.CNF") + "MailDrive = 'E'\r\nVerifyOdds = 1\r\nVerifyTries = 1\r\n");
    std::filesystem::create_directories(top.File("e/MAILOUT"));
    std::ofstream(top.File("e/MAILOUT/R0000045.124"), std::ios::binary) << "FILES !pw\r\n";
    std::ofstream(top.File("e/MAILOUT/B0000456.123"), std::ios::binary) << "bundle";
    const std::string settings = bbs.Read("VEXA.CNF");

    FakePlatform host;
    host.environment = {"GTPATH=" + bbs.path(), "VEXA_DRIVE_E=" + top.File("e")};
    host.remoteEndsWhenEmpty = true;
    host.Keys("111111111\r\r");
    std::string errors;
    std::filesystem::current_path(bbs.path());
    vanishName = c.file;
    vanished = false;
    int code = -1;
    {
      vexa::Run run(host, c.args);
      code = app::RunProgram(run, errors);
    }
    vanishName.clear();
    std::filesystem::current_path(home);

    EXPECT_TRUE(vanished) << "the run never opened it";
    const std::string error = errors;
    const std::string missing = std::string(c.shownPath) + " doesn't exist.";
    if (code == 0) {
      EXPECT_NE(host.output.find(missing), std::string::npos) << host.output;
      EXPECT_EQ(error, "");
    } else {
      EXPECT_EQ(code, 2);
      EXPECT_TRUE(error.starts_with("Runtime error 2: ")) << error;
      EXPECT_NE(error.find(c.shownPath), std::string::npos) << error;
      EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
      if (std::string(c.file) != "VEXA.CNF") {
        EXPECT_EQ(bbs.Read("VEXA.CNF"), settings);
      }
    }
    EXPECT_TRUE(TemporaryFilesUnder(top.path()).empty());
  }
}

}  // namespace
}  // namespace vexa::testing
