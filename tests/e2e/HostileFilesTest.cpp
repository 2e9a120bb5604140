// The BBS's files as an attacker or an accident leaves them: fifos and devices where data files
// should be, links to other owners' files, Ctrl-Z bytes and control characters inside them.
// Every run ends at once with the right code, leaves the target as it was, and shows the caller
// no byte of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BbsDir.h"

namespace vexa::testing {
namespace {

// A copy of the demo BBS (GT.CNF, GTUSER.BBS with an ANSI caller, SYSOP.BBS, USER.CTL, VEXA.CNF)
// in a directory of the given name under a fresh temporary one.
struct HostileBbs : BbsDir {
  explicit HostileBbs(const std::string& name = "bbs") : BbsDir(Named{name}) {
    CopyDemo();
    // The user nobody may come in and write here, as on a board whose directory is open to all.
    chmod(parent().c_str(), 0755);
    chmod(path().c_str(), 0777);
  }
};

enum class Kind {
  kFifo,
  kLinkToNullDevice,  // a device node of the test's own: a slip cannot hurt the host's /dev/null
  kLinkToZeroDevice,  // reads never end
  kForeignLink,       // the user nobody's link to root's private file
  kNotWritable,       // root's 0644 file, the run by nobody
  kCtrlZ,             // inside a line, and as the file's last byte
  kControlBytes,      // BEL and ESC in WorkingStates
};

constexpr const char* kSecret = "Secret = 'root only'";

// The kind of thing at a path and what a regular file holds.
std::string Describe(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return "none";
  if (S_ISLNK(info.st_mode)) return "link";
  if (S_ISFIFO(info.st_mode)) return "fifo";
  if (S_ISCHR(info.st_mode)) return "char device";
  if (!S_ISREG(info.st_mode)) return "other";
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return "uid " + std::to_string(info.st_uid) + " mode " + std::to_string(info.st_mode & 07777) +
         ": " + content.str();
}

// Puts the hostile thing in place of the file; the target a link names is TARGET.
void Make(const HostileBbs& bbs, const std::string& file, Kind kind) {
  const std::string path = bbs.File(file);
  const std::string target = bbs.File("TARGET");
  std::filesystem::remove(path);
  switch (kind) {
    case Kind::kFifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
      break;
    case Kind::kLinkToNullDevice:
    case Kind::kLinkToZeroDevice:
      if (geteuid() == 0) {
        ASSERT_EQ(mknod(target.c_str(), S_IFCHR | 0666,
                        makedev(1, kind == Kind::kLinkToNullDevice ? 3 : 5)),
                  0);
        std::filesystem::create_symlink(target, path);
      } else {
        // Without root the host's own devices are safe: they cannot be renamed over.
        std::filesystem::create_symlink(kind == Kind::kLinkToNullDevice ? "/dev/null" : "/dev/zero",
                                        path);
      }
      break;
    case Kind::kForeignLink:
      std::ofstream(target, std::ios::binary) << kSecret << "\r\n";
      chmod(target.c_str(), 0600);
      std::filesystem::create_symlink(target, path);
      ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0);
      break;
    case Kind::kNotWritable:
      std::ofstream(path, std::ios::binary) << "BoardName = 'Root board'\r\n";
      chmod(path.c_str(), 0644);
      break;
    case Kind::kCtrlZ:
      std::ofstream(path, std::ios::binary) << "Country = 'Here'\r\nBad\x1a"
                                            << "Line\r\nDefine go = 'LF'\r\n\x1a";
      break;
    case Kind::kControlBytes:
      std::ofstream(path, std::ios::binary) << "WorkingStates = '\a\x1b'\r\nPauseTimer = True\r\n";
      break;
  }
}

// True when every control byte of the caller's output is a line end, a backspace, or the ESC
// of an ANSI sequence the program made ("ESC [").
bool OnlyOwnControlBytes(const std::string& out) {
  for (size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c == '\r' || c == '\n' || c == '\b') continue;
    if (c == 27 && i + 1 < out.size() && out[i + 1] == '[') continue;
    if (c < 32 || c == 127) return false;
  }
  return true;
}

TEST(HostileFilesTest, EachEndsAtOnceLeavesItsTargetAndShowsNothingOfIt) {
  struct Case {
    const char* file;
    Kind kind;
    std::vector<std::string> args;
    int code;
    bool asNobody = false;
  };
  const std::vector<std::string> chat = {"door", "chat"};
  const Case cases[] = {
      {"GT.CNF", Kind::kFifo, chat, 5},
      {"GT.CNF", Kind::kLinkToZeroDevice, chat, 5},
      {"VEXA.CNF", Kind::kFifo, chat, 5},
      {"VEXA.CNF", Kind::kLinkToNullDevice, chat, 5},
      {"VEXA.CNF", Kind::kLinkToZeroDevice, chat, 5},
      {"VEXA.CNF", Kind::kForeignLink, chat, 5},
      {"VEXA.CNF", Kind::kNotWritable, {"LF"}, 5, true},
      {"VEXA.CNF", Kind::kCtrlZ, {"go"}, 0},
      {"VEXA.CNF", Kind::kControlBytes, {"pause"}, 0},
      {"GTUSER.BBS", Kind::kFifo, chat, 5},
      {"GTUSER.BBS", Kind::kLinkToZeroDevice, chat, 5},
      {"SYSOP.BBS", Kind::kFifo, chat, 5},
      {"SYSOP.BBS", Kind::kLinkToZeroDevice, chat, 5},
      {"USER.CTL", Kind::kFifo, chat, 5},
      {"USER.CTL", Kind::kLinkToZeroDevice, chat, 5},
      // Written only: DOOR.SYS in the current directory.
      {"DOOR.SYS", Kind::kFifo, {"door", "door.sys"}, 5},
      {"DOOR.SYS", Kind::kLinkToNullDevice, {"door", "door.sys"}, 5},
      {"DOOR.SYS", Kind::kForeignLink, {"door", "door.sys"}, 5},
  };
  int row = 0;
  for (const Case& c : cases) {
    const std::string what = std::string(c.file) + " row " + std::to_string(row++);
    // Another user's files, and a run as another user, need root.
    if ((c.kind == Kind::kForeignLink || c.kind == Kind::kNotWritable) && geteuid() != 0) continue;
    HostileBbs bbs;
    Make(bbs, c.file, c.kind);
    const std::string fileBefore = Describe(bbs.File(c.file));
    const std::string targetBefore = Describe(bbs.File("TARGET"));

    VexaRun request = bbs.Request(c.args);
    request.asNobody = c.asNobody;
    // A blocked open or an endless read would never end; the bound leaves room for a loaded
    // machine, as these runs take a few milliseconds.
    request.timeoutMs = 3000;
    const VexaResult result = RunVexa(request);

    EXPECT_FALSE(result.timedOut) << what;
    EXPECT_EQ(result.exitCode, c.code) << what << ": " << result.err;
    EXPECT_TRUE(OnlyOwnControlBytes(result.out)) << what;
    EXPECT_EQ(result.out.find(kSecret), std::string::npos) << what;
    EXPECT_EQ(Describe(bbs.File("TARGET")), targetBefore) << what;
    if (c.code != 0) {
      EXPECT_EQ(Describe(bbs.File(c.file)), fileBefore) << what;
      // The path as the system built it: DOOR.SYS is named as it stands, in the current
      // directory.
      const std::string shown = std::string(c.file) == "DOOR.SYS" ? c.file : bbs.File(c.file);
      EXPECT_EQ(result.err.rfind("Runtime error 5: " + shown + ": ", 0), 0u)
          << what << ": " << result.err;
    }
    // No temporary file is left, whatever happened.
    for (const auto& entry : std::filesystem::directory_iterator(bbs.path())) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << what;
    }
    if (c.kind == Kind::kCtrlZ) {
      // The Ctrl-Z inside is part of its (bad) line, shown through the filter and kept in the
      // file as it was; the lines after it are read, and the Define there stays in the file.
      EXPECT_NE(result.out.find("Error [\x1b[1;35mBad?Line\x1b[0;36m] Please tell sysop"),
                std::string::npos)
          << result.out;
      const std::string settings = bbs.File("VEXA.CNF");
      const std::string after = Describe(settings);
      EXPECT_NE(after.find("Country = 'Here'\r\n"), std::string::npos) << after;
      EXPECT_NE(after.find("Define go = 'LF'\r\n"), std::string::npos) << after;
      EXPECT_NE(after.find("\r\nBad\x1aLine\r\n"), std::string::npos) << after;
      EXPECT_EQ(after.find('\x1a'), after.rfind('\x1a')) << after;  // the last one is not written
    }
    if (c.kind == Kind::kControlBytes) {
      // The indicator drew its states through the filter; the setting itself is kept as it is.
      EXPECT_NE(result.out.find("?\b \b"), std::string::npos) << what;
      EXPECT_NE(Describe(bbs.File("VEXA.CNF")).find("WorkingStates = '\a\x1b'\r\n"),
                std::string::npos);
    }
  }
}

// A GTPATH holding a terminal's title sequence reaches standard error only through the filter.
TEST(HostileFilesTest, TheRunTimeErrorLineFiltersThePath) {
  HostileBbs bbs("bbs\x1b]0;owned\a");
  Make(bbs, "VEXA.CNF", Kind::kFifo);
  VexaRun request = bbs.Request({"LF"});
  request.timeoutMs = 3000;
  const VexaResult result = RunVexa(request);
  EXPECT_EQ(result.exitCode, 5);
  EXPECT_NE(result.err.find("bbs?]0;owned?/VEXA.CNF: not a regular file"), std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(result.err.find('\a'), std::string::npos);
}

// MAILOUT as the waiting-mail reports find it: one that cannot be listed (no permission to read
// it, or a file or fifo in its place) is an unreadable BBS file, error 5, not "no mail"; one that
// is not there at all is an empty outbound directory.
TEST(HostileFilesTest, AMailoutThatCannotBeListedIsAccessDeniedAMissingOneHoldsNoMail) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the board to nobody";
  enum class Mailout { kUnreadable, kFile, kFifo, kMissing };
  const struct {
    const char* what;
    Mailout mailout;
  } cases[] = {
      {"mode 000", Mailout::kUnreadable},
      {"a file", Mailout::kFile},
      {"a fifo", Mailout::kFifo},
      {"missing", Mailout::kMissing},
  };
  const struct {
    const char* word;
    const char* empty;  // what the report says of an empty MAILOUT
  } reports[] = {{"outbound", "No outbound bags\r\n"}, {"mailout", "0 echos, 0 bags\r\n"}};
  for (const auto& c : cases) {
    for (const auto& report : reports) {
      SCOPED_TRACE(std::string(c.what) + ", " + report.word);
      HostileBbs bbs;
      // The board is the user nobody's, so that a run as nobody may write its settings back.
      for (const auto& entry : std::filesystem::recursive_directory_iterator(bbs.path())) {
        ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
      }
      const std::string mailout = bbs.File("MAILOUT");
      std::filesystem::remove_all(mailout);
      if (c.mailout == Mailout::kUnreadable) {
        ASSERT_EQ(mkdir(mailout.c_str(), 0), 0);
        ASSERT_EQ(chown(mailout.c_str(), 65534, 65534), 0);
      } else if (c.mailout == Mailout::kFile) {
        std::ofstream(mailout) << "not a directory\r\n";
      } else if (c.mailout == Mailout::kFifo) {
        ASSERT_EQ(mkfifo(mailout.c_str(), 0666), 0);
      }
      VexaRun request = bbs.Request({"noANSI", "nowork", report.word});
      request.env.push_back("VEXA_DRIVE_M=" + bbs.path());
      request.asNobody = true;  // root would read a directory of mode 000
      request.timeoutMs = 5000;
      const VexaResult result = RunVexa(request);
      ASSERT_FALSE(result.timedOut);
      if (c.mailout == Mailout::kMissing) {
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find(report.empty), std::string::npos) << result.out;
      } else {
        EXPECT_EQ(result.exitCode, 5) << result.err;
        EXPECT_NE(result.err.find("Runtime error 5: M:\\MAILOUT\\: "), std::string::npos)
            << result.err;
        EXPECT_EQ(result.out.find(report.empty), std::string::npos) << result.out;
      }
    }
  }
}

// Another account plants, beside VEXA.CNF and DOOR.SYS, what a temporary file of the run would
// be called if its name were the file's name and the process id: a fifo (which would hold the run
// for ever) and a file of its own, open to all (which would become the settings, still that
// account's). The run never opens either: it ends as usual, its files are the BBS's own with
// their permissions, and the planted ones are as they were.
TEST(HostileFilesTest, WhatIsPlantedUnderAGuessableTemporaryNameIsNeverOpened) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the board to nobody";
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "fifos" : "files of another account");
    HostileBbs bbs;
    // The board is the user nobody's, in a directory anyone may write (no sticky bit).
    for (const auto& entry : std::filesystem::recursive_directory_iterator(bbs.path())) {
      ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
    }
    bbs.Write("DOOR.SYS", "old door file\r\n");
    ASSERT_EQ(chown(bbs.File("DOOR.SYS").c_str(), 65534, 65534), 0);
    std::vector<std::string> planted;
    VexaRun request = bbs.Request({"noANSI", "nowork", "USdate", "door.sys"});
    request.asNobody = true;
    request.timeoutMs = 5000;
    request.beforeStart = [&](pid_t pid) {
      for (const char* name : {"VEXA.CNF", "DOOR.SYS"}) {
        const std::string path = bbs.File(std::string(name) + ".tmp." + std::to_string(pid));
        if (fifo) {
          EXPECT_EQ(mkfifo(path.c_str(), 0666), 0);
        } else {
          WriteFile(path, "planted\r\n");
          EXPECT_EQ(chown(path.c_str(), 4242, 4242), 0);
          EXPECT_EQ(chmod(path.c_str(), 0666), 0);
        }
        planted.push_back(path);
      }
    };
    const VexaResult result = RunVexa(request);
    ASSERT_FALSE(result.timedOut) << "the run opened a planted fifo";
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(bbs.Read("VEXA.CNF").find("USdate = True\r\n"), std::string::npos);
    EXPECT_NE(bbs.Read("DOOR.SYS"), "old door file\r\n");
    for (const char* name : {"VEXA.CNF", "DOOR.SYS"}) {
      struct stat info;
      ASSERT_EQ(stat(bbs.File(name).c_str(), &info), 0);
      EXPECT_EQ(info.st_uid, 65534u) << name;
      EXPECT_EQ(info.st_mode & 07777, 0644u) << name;
    }
    ASSERT_EQ(planted.size(), 2u);
    for (const std::string& path : planted) {
      struct stat info;
      ASSERT_EQ(lstat(path.c_str(), &info), 0) << path;
      if (fifo) {
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << path;
      } else {
        EXPECT_EQ(ReadFile(path), "planted\r\n") << path;
        EXPECT_EQ(info.st_uid, 4242u) << path;
      }
    }
  }
}

// The settings' lock is for the accounts that may write the settings. Another account that can
// read the board cannot take it and keep every caller's run waiting; and that account's own runs,
// which may not write VEXA.CNF, are not kept waiting by a run that holds it: they write nothing
// back (a change they made is refused as ever, at once).
TEST(HostileFilesTest, OnlyAnAccountThatMayWriteTheSettingsHoldsTheirLock) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the board to nobody";
  constexpr uid_t kOther = 4242;
  HostileBbs bbs;
  chmod(bbs.path().c_str(), 0755);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(bbs.path())) {
    ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(lchown(bbs.path().c_str(), 65534, 65534), 0);
  const std::string lockPath = bbs.File("VEXA.CNF.lock");
  VexaRun first = bbs.Request({"noANSI", "LF"});
  first.asNobody = true;
  ASSERT_EQ(RunVexa(first).exitCode, 0);  // the board's own run makes the lock file
  struct stat lockInfo;
  ASSERT_EQ(stat(lockPath.c_str(), &lockInfo), 0);
  EXPECT_EQ(lockInfo.st_mode & 077, 0u) << "only the settings' writers may open their lock";

  // The other account tries to take the lock and hold it.
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t other = fork();
  if (other == 0) {
    close(report[0]);
    if (setgid(kOther) != 0 || setuid(kOther) != 0) _exit(2);
    const int fd = open(lockPath.c_str(), O_RDONLY | O_NONBLOCK);
    const char taken = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
    (void)!write(report[1], &taken, 1);
    pause();
    _exit(0);
  }
  close(report[1]);
  char taken = 0;
  ASSERT_EQ(read(report[0], &taken, 1), 1);
  close(report[0]);
  EXPECT_EQ(taken, 'n') << "another account took the settings' lock";
  VexaRun caller = bbs.Request({"noANSI", "USdate", "LF"});
  caller.asNobody = true;
  caller.timeoutMs = 5000;  // a lock held by the other account would keep it 10 seconds
  const VexaResult result = RunVexa(caller);
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(bbs.Read("VEXA.CNF").find("USdate = True\r\n"), std::string::npos);

  // A run of the board holds the lock; the other account's runs go on at once.
  const int held = open(lockPath.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const std::string settings = bbs.Read("VEXA.CNF");
  const struct {
    std::vector<std::string> args;
    int code;
  } runs[] = {{{"noANSI", "time"}, 0}, {{"noANSI", "notimer"}, 5}};  // notimer changes a setting
  for (const auto& run : runs) {
    SCOPED_TRACE(run.args[1]);
    VexaRun reader = bbs.Request(run.args);
    reader.timeoutMs = 5000;
    reader.inChild = [] {
      if (setgid(kOther) != 0 || setuid(kOther) != 0) _exit(125);
    };
    const VexaResult read = RunVexa(reader);
    EXPECT_FALSE(read.timedOut) << "kept waiting by the lock";
    EXPECT_EQ(read.exitCode, run.code) << read.err;
    EXPECT_EQ(bbs.Read("VEXA.CNF"), settings);
  }
  close(held);
}

}  // namespace
}  // namespace vexa::testing
