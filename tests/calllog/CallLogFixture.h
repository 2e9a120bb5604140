// A run on the fake platform with a GT.LOG of given bytes, a user file and a sysop file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "UserRecord.h"
#include "app/AppFixture.h"
#include "app/Run.h"

namespace vexa::testing {

struct CallLogRun : BbsRun {
  explicit CallLogRun(std::vector<std::string> arguments = {}) : BbsRun(std::move(arguments)) {
    run->bbs.CallLogPath = bbs.File("GT.LOG");
    run->bbs.UserFilePath = bbs.File("USER.CTL");
    run->bbs.SysopFilePath = bbs.File("SYSOP.BBS");
    run->bbs.NodelistPath = bbs.File("NODELIST.BBS");
    run->bbs.CallerFilePath = bbs.File("GTUSER.BBS");
    run->screen.title = "Quendry's GT utility";
    run->options.nowork = true;
    bbs.Write("USER.CTL", UserFile({{.name = "Sam Sysop", .location = "The back room", .number = 1},
                                    {.name = "Jane Caller", .location = "Demotown", .number = 2},
                                    {.name = "Bob Local", .location = "Upstairs", .number = 3}}));
    bbs.Write("SYSOP.BBS", "first\r\nsecond\r\nSam Sysop\r\n");
  }
  // GT.LOG made of the lines given, each ended by CR LF, after a "LOG STARTED:" header.
  void Log(const std::vector<std::string>& lines) {
    std::string bytes = "LOG STARTED: 12-20-94\r\n";
    for (const std::string& line : lines) bytes += line + "\r\n";
    bbs.Write("GT.LOG", bytes);
  }
};

}  // namespace vexa::testing
