// A small message base for the area-scan tests: GTMDIR.BBS, area directories with MESSAGE.CTL
// and USER_MSG.CTL made from tables of records, a user file, SYSOP.BBS and a nodelist, and a run
// whose caller, clock and paths point at them.
#pragma once

#include <time.h>
#include <utime.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "TempDir.h"
#include "UserRecord.h"
#include "app/Run.h"
#include "bbsdata/MessageArea.h"
#include "bbsdata/MessageWriter.h"
#include "bbsdata/UserFile.h"
#include "dates/Today.h"

namespace vexa::bbsdata::testing {

struct Msg {
  int16_t number = 1;
  std::string to = "Ann Smith";
  std::string from = "Bob Brown";
  std::string topic = "Hello";
  std::string date = "05/20/95";
  std::string time = "12:00";
  int16_t net = 0;
  int16_t node = 0;
  uint8_t flags = 0;
  uint8_t status = 0;
};

inline void Put16(std::string& bytes, size_t offset, int32_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

inline void PutText(std::string& bytes, size_t offset, size_t width, const std::string& text) {
  bytes.replace(offset, width, std::string(width, '\0'));
  bytes.replace(offset, std::min(text.size(), width), text.substr(0, width));
}

inline std::string MessageBytes(const Msg& m) {
  std::string record(kMessageRecordSize, '\0');
  record[0] = static_cast<char>(m.status);
  Put16(record, 1, m.number);
  PutText(record, 3, 31, m.from);
  PutText(record, 34, 31, m.to);
  PutText(record, 65, 31, m.topic);
  PutText(record, 96, 9, m.date);
  Put16(record, 105, m.net);
  PutText(record, 107, 6, m.time);
  Put16(record, 116, m.node);
  record[119] = static_cast<char>(m.flags);
  return record;
}

// A control file: the area's own first record, then the messages.
inline std::string ControlFile(const std::vector<Msg>& messages) {
  std::string bytes = MessageBytes(Msg{0, "", "", "", "", "", 0, 0, 0, 0});
  for (const Msg& m : messages) bytes += MessageBytes(m);
  return bytes;
}

struct LastRead {
  int16_t lastRead = 0;
  int32_t user = 0;
  uint8_t status = 0;
};

inline std::string LastReadFile(const std::vector<LastRead>& records) {
  std::string bytes;
  for (const LastRead& r : records) {
    std::string record(kLastReadRecordSize, '\x5A');
    record[0] = static_cast<char>(r.status);
    Put16(record, 1, r.lastRead);
    for (int i = 0; i < 4; ++i) record[5 + i] = static_cast<char>((r.user >> (8 * i)) & 0xFF);
    bytes += record;
  }
  return bytes;
}

// Sets a file's modification time to a local date and time.
inline void SetFileTime(const std::string& path, int year, int month, int day, int hour) {
  struct tm local {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_isdst = -1;
  const time_t when = mktime(&local);
  // Not const: the Windows utime takes a pointer to a changeable one.
  struct utimbuf times {
    when, when
  };
  utime(path.c_str(), &times);
}

struct AreaBbs {
  vexa::testing::TempDir bbs;
  vexa::testing::FakePlatform host;
  Run run{host, {}};

  AreaBbs() {
    host.now = {1995, 5, 21, 0, 9, 7, 0, 0};  // Sunday 21 May 1995, 09:07
    run.today = dates::MakeToday(host.now, false);
    run.screen.title = "Quendry's GT utility";
    run.screen.output.AnsiOn = false;
    run.options.nowork = true;
    run.bbs.AreaListPath = bbs.File("GTMDIR.BBS");
    run.bbs.UserFilePath = bbs.File("USER.CTL");
    run.bbs.SysopFilePath = bbs.File("SYSOP.BBS");
    run.bbs.NodelistPath = bbs.File("NODELIST.BBS");
    run.bbs.CallLogPath = bbs.File("GT.LOG");
    run.bbs.CallerFilePath = bbs.File("GTUSER.BBS");
    run.caller.CallerName = "Ann Smith";
    run.caller.CallerLevel = 'B';
    run.caller.LogonStamp = dates::MakeMinuteStamp(95, 5, 21, 9, 0);
    run.caller.CallerFileStamp = run.caller.LogonStamp;
    run.caller.SessionRead = true;
    bbs.Write("SYSOP.BBS", "Board\r\nline two\r\nSam Sysop\r\n");
    bbs.Write("USER.CTL",
              vexa::testing::UserFile({{.name = "Ann Smith", .number = 1},
                                       {.name = "Bob Brown", .number = 2},
                                       {.name = "Sam Sysop", .level = 'A', .number = 3}}));
    // A system whose sysop is Nodey Sysop, in the nodelist's fixed columns.
    bbs.Write("NODELIST.BBS", "2:250/1 5551234" + std::string(46, ' ') + "Nodey Sysop\r\n");
  }
  void Areas(const std::string& lines) { bbs.Write("GTMDIR.BBS", lines); }
  // An area directory under the BBS with its two files; USER_MSG.CTL only when given.
  void Area(const std::string& dir, const std::vector<Msg>& messages,
            const std::vector<LastRead>& members = {}, bool withMembers = true) {
    std::filesystem::create_directories(bbs.File(dir + "/GTMSGS"));
    bbs.Write(dir + "/MESSAGE.CTL", ControlFile(messages));
    if (withMembers) bbs.Write(dir + "/USER_MSG.CTL", LastReadFile(members));
  }
  std::string Dir(const std::string& dir) const { return bbs.path() + "/" + dir + "\\"; }
  // An area directory under the BBS by its DOS name on drive D:, which is the BBS directory: a
  // line that shows it is as long on every host (the host's temporary folder may be long enough
  // to wrap it on the screen). Maps the drive for the run.
  std::string DosDir(const std::string& dir) {
    run.paths = platform::PathMap({"VEXA_DRIVE_D=" + bbs.path()});
    return "D:\\" + dir + "\\";
  }
  const std::string& Output() const { return host.output; }
  std::string Log() const { return bbs.Read("GT.LOG"); }
};

}  // namespace vexa::bbsdata::testing
