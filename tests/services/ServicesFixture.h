// A run on the fake platform for the caller services: a BBS directory with GTUSER.BBS, USER.CTL
// made of records whose unnamed bytes hold a pattern (so a rewrite that touches them shows),
// and the caller's keys scripted, the line dropping once they are used up.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "CallerText.h"
#include "FakePlatform.h"
#include "TempDir.h"
#include "UserRecord.h"
#include "app/Run.h"
#include "bbsdata/UserFile.h"

namespace vexa::testing {

// The caller's line: level B, the name, then speed (or LOCAL), ANSI or not, and the times.
inline std::string CallerLine(const std::string& name, const std::string& speed = "LOCAL",
                              const std::string& ansi = "NOANSI") {
  return "B " + name + " x " + speed + " " + ansi + " y 45 60 9:30\r\n";
}

struct ServiceRun {
  TempDir bbs;
  FakePlatform host;
  Run run{host, {}};
  std::vector<UserFields> users;

  explicit ServiceRun(std::vector<UserFields> fileUsers = DefaultUsers(),
                      const std::string& callerName = "John Smith")
      : users(std::move(fileUsers)) {
    run.screen.title = "Quendry's GT utility";
    run.bbs.UserFilePath = bbs.File("USER.CTL");
    run.bbs.SysopFilePath = bbs.File("SYSOP.BBS");
    run.bbs.CallerFilePath = bbs.File("GTUSER.BBS");
    run.bbs.SysopMessageDir = bbs.path() + "/MSG/";
    run.bbs.ComPort = "2";
    run.options.nowork = true;
    host.remoteEndsWhenEmpty = true;
    bbs.Write("GTUSER.BBS", CallerLine(callerName));
    bbs.Write("USER.CTL", UserFile());
  }

  static std::vector<UserFields> DefaultUsers() {
    return {{.name = "SYS CTL"},
            {.name = "Ann Other",
             .phone = "01234 567890",
             .password = "ANNPASS",
             .level = 'C',
             .number = 7},
            {.name = "John Smith", .phone = "012-345678", .password = "SECRET", .number = 12},
            {.name = "Zed Last",
             .phone = "9988776655",
             .password = "ZPASS",
             .level = 'D',
             .number = 31}};
  }

  std::string UserFile() const { return testing::UserFile(users); }

  // The user file expected after the record of the given index was rewritten with these fields.
  std::string UserFileWith(size_t index, const UserFields& changed) const {
    std::vector<UserFields> after = users;
    after[index] = changed;
    return testing::UserFile(after);
  }

  // What the caller saw, without colour sequences.
  std::string Plain() const { return StripColours(host.output); }
};

// Runs a test from inside a directory and goes back to where it was.
class InDirectory {
 public:
  explicit InDirectory(const std::string& path) {
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer) != nullptr) previous_ = buffer;
    if (chdir(path.c_str()) != 0) previous_.clear();
  }
  ~InDirectory() {
    if (!previous_.empty()) (void)chdir(previous_.c_str());
  }

 private:
  std::string previous_;
};

}  // namespace vexa::testing
