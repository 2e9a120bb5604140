// A run on the fake platform with a GT.LOG of given bytes, a user file and a sysop file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/AppFixture.h"
#include "app/Run.h"

namespace vexa::testing {

// One USER.CTL record of 176 bytes: in use, with name, location and user number.
inline std::string UserRecord(const std::string& name, const std::string& location, int32_t number,
                              char status = 0) {
  std::string record(176, '\0');
  record[0] = status;
  record.replace(1, name.size(), name);
  record.replace(71, location.size(), location);
  record[134] = 'B';
  for (int b = 0; b < 4; ++b) record[150 + b] = static_cast<char>((number >> (8 * b)) & 0xFF);
  return record;
}

struct CallLogRun : BbsRun {
  explicit CallLogRun(std::vector<std::string> arguments = {}) : BbsRun(std::move(arguments)) {
    run->bbs.CallLogPath = bbs.File("GT.LOG");
    run->bbs.UserFilePath = bbs.File("USER.CTL");
    run->bbs.SysopFilePath = bbs.File("SYSOP.BBS");
    run->bbs.NodelistPath = bbs.File("NODELIST.BBS");
    run->bbs.CallerFilePath = bbs.File("GTUSER.BBS");
    run->ProgramTitle = "Quendry's GT utility";
    run->options.nowork = true;
    bbs.Write("USER.CTL", UserRecord("Sam Sysop", "The back room", 1) +
                              UserRecord("Jane Caller", "Demotown", 2) +
                              UserRecord("Bob Local", "Upstairs", 3));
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
