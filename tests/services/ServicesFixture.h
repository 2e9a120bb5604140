// A run on the fake platform for the caller services: a BBS directory with GTUSER.BBS, USER.CTL
// made of records whose unnamed bytes hold a pattern (so a rewrite that touches them shows),
// and the caller's keys scripted, the line dropping once they are used up.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "TempDir.h"
#include "app/Run.h"
#include "bbsdata/UserFile.h"

namespace vexa::testing {

struct UserFields {
  std::string name;
  std::string phone = "555 1234";
  std::string password = "SECRET";
  char level = 'B';
  int32_t number = 0;
};

inline void PutField(std::string& record, size_t offset, size_t width, const std::string& text) {
  record.replace(offset, width, std::string(width, '\0'));
  record.replace(offset, std::min(text.size(), width - 1), text.substr(0, width - 1));
}

// A fixed field of the given width: the text, then NUL bytes.
inline std::string Field(size_t width, const std::string& text) {
  std::string field(width, '\0');
  field.replace(0, std::min(text.size(), width), text.substr(0, width));
  return field;
}

// "\b \b" once per character, as the prompts erase what they wrote.
inline std::string Rubout(size_t characters) {
  std::string erase;
  for (size_t i = 0; i < characters; ++i) erase += "\b \b";
  return erase;
}

inline std::string UserRecord(const UserFields& f) {
  std::string record(bbsdata::kUserRecordSize, '\0');
  for (int i = 0; i < bbsdata::kUserRecordSize; ++i) record[i] = static_cast<char>(0xA0 + i % 50);
  record[0] = 0;
  PutField(record, 1, 31, f.name);
  PutField(record, 71, 31, "Somewhere");
  PutField(record, 102, 11, f.phone);
  PutField(record, 113, 21, f.password);
  record[134] = f.level;
  const auto n = static_cast<uint32_t>(f.number);
  for (int i = 0; i < 4; ++i) record[150 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return record;
}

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
    run.ProgramTitle = "Quendry's GT utility";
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
    UserFields control;
    control.name = "SYS CTL";
    control.number = 0;
    UserFields ann{"Ann Other", "01234 567890", "ANNPASS", 'C', 7};
    UserFields john{"John Smith", "012-345678", "SECRET", 'B', 12};
    UserFields zed{"Zed Last", "9988776655", "ZPASS", 'D', 31};
    return {control, ann, john, zed};
  }

  std::string UserFile() const {
    std::string file;
    for (const UserFields& f : users) file += UserRecord(f);
    return file;
  }

  // The user file expected after the record of the given index was rewritten with these fields.
  std::string UserFileWith(size_t index, const UserFields& changed) const {
    std::vector<UserFields> after = users;
    after[index] = changed;
    std::string file;
    for (const UserFields& f : after) file += UserRecord(f);
    return file;
  }

  // What the caller saw, without colour sequences.
  std::string Plain() const {
    std::string plain;
    for (size_t i = 0; i < host.output.size(); ++i) {
      if (host.output[i] == '\x1b') {
        while (i < host.output.size() && host.output[i] != 'm') ++i;
        continue;
      }
      plain += host.output[i];
    }
    return plain;
  }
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

inline int Count(const std::string& text, const std::string& part) {
  int found = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

}  // namespace vexa::testing
