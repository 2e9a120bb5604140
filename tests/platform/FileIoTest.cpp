// File input and output: the line reader, record reads, appends, replacement, rename, codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <errno.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "TempDir.h"
#include "TextLines.h"
#include "platform/FileReaders.h"
#include "platform/FileWrites.h"
#ifndef _WIN32
#include "e2e/FileWatch.h"
#include "platform/posix/HostFiles.h"
#endif

namespace vexa::platform {
namespace {

using vexa::testing::TempDir;

std::vector<std::string> ReadLines(const TempDir& dir, const std::string& content,
                                   size_t maxLength = 255) {
  dir.Write("T.TXT", content);
  const PathMap paths;
  TextReader reader;
  EXPECT_FALSE(reader.Open(paths, dir.File("T.TXT")));
  std::vector<std::string> lines;
  while (!reader.AtEnd()) {
    std::string line;
    EXPECT_FALSE(reader.ReadLine(line, maxLength));
    lines.push_back(line);
    if (lines.size() > 100000) break;
  }
  return lines;
}

TEST(TextReaderTest, LineEnds) {
  TempDir dir;
  using V = std::vector<std::string>;
  struct Case {
    std::string content;
    V lines;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", V{"a", "b"}},
      {"a\nb", V{"a", "b"}},
      {"a\rb\r\r\nc", V{"a", "b", "", "c"}},
      {"a\n\nb\n", V{"a", "", "b"}},
      {"a\r\nb\x1a"
       "c\r\nd\r\n",
       V{"a", "b"}},  // Ctrl-Z ends the file
      {"\x1a"
       "a\r\n",
       V{}},
      {"", V{}},
      {std::string("n\0l\r\n", 5), V{std::string("n\0l", 3)}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadLines(dir, c.content), c.lines) << c.content;
}

TEST(TextReaderTest, LongLinesAndMaxLength) {
  TempDir dir;
  const std::string longLine(100 * 1024, 'x');
  EXPECT_EQ(ReadLines(dir, "ab\r\n" + longLine + "\r\ncd\r\n"),
            (std::vector<std::string>{"ab", std::string(255, 'x'), "cd"}));
  EXPECT_EQ(ReadLines(dir, "abcdef\nxy\n", 3), (std::vector<std::string>{"abc", "xy"}));
}

TEST(TextReaderTest, LinesAcrossTheBufferEdge) {
  TempDir dir;
  // A CR LF split by the edge of the buffer is one line end, not two.
  const size_t size = TextReader::kBufferSize;
  const std::string first(size - 3, 'a');
  EXPECT_EQ(ReadLines(dir, first + "\r\n" + "bc\r\n", size),
            (std::vector<std::string>{first, "bc"}));
  const std::string upToCr(size - 1, 'a');
  EXPECT_EQ(ReadLines(dir, upToCr + "\r\nzz\r\n", size), (std::vector<std::string>{upToCr, "zz"}));
  // A line that starts in one block and ends in the next is joined.
  const std::string start(size - 2, 'p');
  EXPECT_EQ(ReadLines(dir, "q\n" + start + "rstu\n", 2 * size),
            (std::vector<std::string>{"q", start + "rstu"}));
  // A Ctrl-Z in the second block.
  EXPECT_EQ(ReadLines(dir, std::string(size + 10, 'k') + "\x1a" + "more\n", 3 * size),
            (std::vector<std::string>{std::string(size + 10, 'k')}));
}

// Read in blocks of any size, in place or copied, the lines are those a plain reading of the
// whole text finds: wherever a block ends, however much of a line is kept. Short texts are read
// in blocks so small that every byte lies at an edge; longer ones in the usual blocks.
TEST(TextReaderTest, BlocksOfAnySizeGiveThePlainLines) {
  TempDir dir;
  const PathMap paths;
  const std::vector<std::string> shortTexts = {
      "",
      "\r",
      "\n",
      "\r\n",
      "\n\r",
      "a",
      "a\r\r\nb\n\n\rc",
      "ab\r\n\x1a",
      "\x1a"
      "ab",
      "abc\r\x1a\n",
      "x\r\n" + std::string(600, 'y') + "\rz\r\n",
      std::string("n\0l\r\n", 5),
      std::string(20, 'q') + "\r" + std::string(20, 'r') + "\n\r\n\r",
      "a\r\n" + std::string(300, 'w'),  // a last line longer than is kept, without an end
      "a\r\n" + std::string(300, 'w') + "\x1a\r\n",
  };
  const std::vector<std::string> longTexts =
      testing::TextsCutAtBlockEdges("1/1     44-1632-960000  A line of the text\r\n");
  constexpr size_t kWhole = SIZE_MAX;
  const struct {
    size_t block, maxLength;
    const std::vector<std::string>& texts;
  } readings[] = {
      {1, 255, shortTexts},
      {2, 3, shortTexts},
      {3, kWhole, shortTexts},
      {7, 20, shortTexts},
      {16384, 255, shortTexts},
      {TextReader::kBufferSize, 255, longTexts},
      {size_t{128} << 10, 255, longTexts},
      {TextReader::kBufferSize, kWhole, longTexts},
      {5000, 40000, longTexts},
  };
  for (const auto& reading : readings) {
    for (size_t t = 0; t < reading.texts.size(); ++t) {
      // Under either Ctrl-Z rule; the texts that end in a Ctrl-Z for the other.
      for (const bool onlyLast : {false, true}) {
        const std::string text = reading.texts[t] + (onlyLast ? "\x1a" : "");
        const CtrlZ rule = onlyLast ? CtrlZ::kEndsTextOnlyAtTheEnd : CtrlZ::kEndsText;
        dir.Write("T.TXT", text);
        const std::string what = "block " + std::to_string(reading.block) + " max " +
                                 std::to_string(reading.maxLength) + " text " + std::to_string(t) +
                                 (onlyLast ? " Ctrl-Z at the end" : "");
        // In place, the end tested before each line.
        TextReader reader;
        ASSERT_FALSE(reader.Open(paths, dir.File("T.TXT"), rule, reading.block));
        std::vector<std::string> lines;
        while (!reader.AtEnd() && lines.size() <= text.size()) {
          std::string_view line;
          EXPECT_FALSE(reader.NextLine(line, reading.maxLength));
          lines.emplace_back(line);
        }
        EXPECT_EQ(lines, testing::PlainLines(text, reading.maxLength, false, onlyLast)) << what;
        // Copied, a line read before the end is tested.
        ASSERT_FALSE(reader.Open(paths, dir.File("T.TXT"), rule, reading.block));
        lines.clear();
        do {
          std::string line = "left over";
          EXPECT_FALSE(reader.ReadLine(line, reading.maxLength));
          lines.push_back(line);
        } while (!reader.AtEnd() && lines.size() <= text.size());
        EXPECT_EQ(lines, testing::PlainLines(text, reading.maxLength, true, onlyLast)) << what;
      }
    }
  }
}

TEST(TextReaderTest, SeekAndMissingFile) {
  TempDir dir;
  dir.Write("S.TXT", "one\r\ntwo\r\nthree\r\n");
  const PathMap paths;
  TextReader reader;
  ASSERT_FALSE(reader.Open(paths, dir.File("S.TXT")));
  ASSERT_FALSE(reader.Seek(6));
  std::string line;
  ASSERT_FALSE(reader.ReadLine(line));
  EXPECT_EQ(line, "wo");
  const IoError missing = reader.Open(paths, dir.File("NONE.TXT"));
  EXPECT_EQ(missing.code, kFileNotFound);
  EXPECT_EQ(missing.path, dir.File("NONE.TXT"));
  EXPECT_EQ(reader.Open(paths, dir.File("NODIR/NONE.TXT")).code, kPathNotFound);
  EXPECT_EQ(reader.Open(paths, dir.path()).code, kAccessDenied);  // a directory is no file
}

TEST(RecordFileTest, ReadsAndWritesWholeRecords) {
  TempDir dir;
  dir.Write("USER.CTL", std::string(10, 'a') + std::string(10, 'b'));
  const PathMap paths;
  RecordFile file;
  ASSERT_FALSE(file.Open(paths, dir.File("USER.CTL")));
  char record[10];
  ASSERT_FALSE(file.ReadAt(10, record, sizeof record));
  EXPECT_EQ(std::string(record, 10), std::string(10, 'b'));
  ASSERT_FALSE(file.WriteAt(5, "XYZ"));
  // A record cut short by the end of the file is a read fault, not a short record.
  const IoError shortRead = file.ReadAt(15, record, sizeof record);
  EXPECT_EQ(shortRead.code, kReadFault);
  EXPECT_EQ(shortRead.path, dir.File("USER.CTL"));
  file.Close();
  EXPECT_EQ(dir.Read("USER.CTL"), "aaaaaXYZaa" + std::string(10, 'b'));
  EXPECT_EQ(file.Open(paths, dir.File("NONE.CTL")).code, kFileNotFound);
}

TEST(AppendToFileTest, CreatesThenAppends) {
  TempDir dir;
  const PathMap paths;
  ASSERT_FALSE(AppendToFile(paths, dir.File("GT.LOG"), "one\r\n"));
  ASSERT_FALSE(AppendToFile(paths, dir.File("GT.LOG"), "two\r\n"));
  EXPECT_EQ(dir.Read("GT.LOG"), "one\r\ntwo\r\n");
  EXPECT_EQ(AppendToFile(paths, dir.File("NODIR/GT.LOG"), "x").code, kPathNotFound);
}

TEST(WriteWholeFileTest, ReplacesWhole) {
  TempDir dir;
  const PathMap paths;
  dir.Write("VEXA.CNF", "old content that is longer");
  ASSERT_FALSE(WriteWholeFile(paths, dir.File("VEXA.CNF"), "new"));
  EXPECT_EQ(dir.Read("VEXA.CNF"), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left behind
  ASSERT_FALSE(WriteWholeFile(paths, dir.File("NEW.CNF"), "made"));
  EXPECT_EQ(dir.Read("NEW.CNF"), "made");
}

// A name so long that the temporary file beside it can have none: the write fails, for root too.
const std::string kLongName = std::string(240, 'L') + ".CNF";

TEST(WriteWholeFileTest, FailureKeepsTheOldFile) {
  TempDir dir;
  const PathMap paths;
  dir.Write(kLongName, "old");
  const IoError error = WriteWholeFile(paths, dir.File(kLongName), "new");
  EXPECT_TRUE(error);
  EXPECT_EQ(error.path, dir.File(kLongName));
  EXPECT_EQ(dir.Read(kLongName), "old");
  // A directory that is a regular file cannot hold the file.
  dir.Write("FILE", "f");
  EXPECT_EQ(WriteWholeFile(paths, dir.File("FILE/VEXA.CNF"), "new").code, kPathNotFound);
  EXPECT_EQ(dir.Read("FILE"), "f");
}

// Resource limits, fork, symbolic links, file owners and modes and inotify are POSIX's: these
// tests run there only.
#ifndef _WIN32
TEST(WriteWholeFileTest, WriteFaultKeepsTheOldFile) {
  TempDir dir;
  dir.Write("DOOR.SYS", "old");
  // A file size limit makes the write fail part way, for root too; tried in a child so the
  // limit stays there.
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit { 8, 8 };
    setrlimit(RLIMIT_FSIZE, &limit);
    const IoError error = WriteWholeFile(PathMap(), dir.File("DOOR.SYS"), std::string(100, 'n'));
    _exit(error.code == kWriteFault ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir.Read("DOOR.SYS"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);  // the partial temporary file is removed
}

TEST(WriteWholeFileTest, FollowsLinksOfTheTargetsOwnerAndKeepsTheOwner) {
  TempDir dir;
  const PathMap paths;
  dir.Write("REAL.CNF", "old");
  std::filesystem::create_symlink(dir.File("REAL.CNF"), dir.File("VEXA.CNF"));
  if (geteuid() == 0) {
    // Link and file both of the user nobody: followed, and the file stays nobody's.
    ASSERT_EQ(chown(dir.File("REAL.CNF").c_str(), 65534, 65534), 0);
    ASSERT_EQ(lchown(dir.File("VEXA.CNF").c_str(), 65534, 65534), 0);
  }
  ASSERT_FALSE(WriteWholeFile(paths, dir.File("VEXA.CNF"), "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("VEXA.CNF")));
  EXPECT_EQ(dir.Read("REAL.CNF"), "new");
  if (geteuid() == 0) {
    struct stat info;
    ASSERT_EQ(stat(dir.File("REAL.CNF").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }
}

#endif

TEST(WriteWholeFileTest, ReadOnlyFileIsNotReplaced) {
  TempDir dir;
  dir.Write("VEXA.CNF", "old");
  ASSERT_EQ(chmod(dir.File("VEXA.CNF").c_str(), 0444), 0);
  const IoError error = WriteWholeFile(PathMap(), dir.File("VEXA.CNF"), "new");
  EXPECT_EQ(error.code, kAccessDenied);
  EXPECT_EQ(dir.Read("VEXA.CNF"), "old");
}

TEST(WriteWholeFileTest, AFailedTemporaryFileIsNamedInTheReason) {
  TempDir dir;
  dir.Write(kLongName, "old");
  const IoError error = WriteWholeFile(PathMap(), dir.File(kLongName), "new");
  EXPECT_NE(error.reason.find("(creating " + kLongName + ".tmp."), std::string::npos)
      << error.reason;
  EXPECT_NE(error.reason.find("." + std::to_string(getpid()) + " beside it)"), std::string::npos)
      << error.reason;
}

TEST(DeleteTest, AFileGoesAndAMissingOneIsNotFound) {
  TempDir dir;
  const PathMap paths;
  dir.Write("C.TXT", "c");
  ASSERT_FALSE(RemoveFile(paths, dir.File("C.TXT")));
  EXPECT_FALSE(dir.Exists("C.TXT"));
  EXPECT_EQ(RemoveFile(paths, dir.File("C.TXT")).code, kFileNotFound);
}

#ifndef _WIN32
TEST(ErrorFromErrnoTest, DosCodes) {
  struct Case {
    int error;
    bool writing;
    int code;
  };
  const Case cases[] = {
      {ENOENT, false, kFileNotFound}, {ENOTDIR, false, kPathNotFound},
      {EACCES, true, kAccessDenied},  {EROFS, true, kAccessDenied},
      {EIO, false, kReadFault},       {EIO, true, kWriteFault},
      {ENOSPC, true, kWriteFault},
  };
  for (const Case& c : cases) {
    const IoError error = ErrorFromErrno(c.error, "C:\\GT\\GT.LOG", c.writing);
    EXPECT_EQ(error.code, c.code) << c.error;
    EXPECT_EQ(error.path, "C:\\GT\\GT.LOG");
    EXPECT_EQ(error.reason, strerror(c.error));
  }
}

// What a path names in the tests of the platform's rules on file types, links and permissions.
enum class Kind {
  kRegular,
  kMissing,
  kDirectory,
  kFifo,
  kCharDevice,           // a null device node of the test's own (root only)
  kLinkToCharDevice,     // a link to it, of the same owner
  kLinkSameOwner,        // a link to a regular file, both of one owner
  kLinkOtherOwner,       // a link of the user nobody to root's file (root only)
  kLinkChainOtherOwner,  // root's link to nobody's link to root's file (root only)
  kDanglingLink,
  kReadOnly,  // no write permission at all
};

const char* KindName(Kind kind) {
  static const char* const names[] = {"regular",         "missing",
                                      "directory",       "fifo",
                                      "char device",     "link to char device",
                                      "link same owner", "link other owner",
                                      "link chain",      "dangling link",
                                      "read-only"};
  return names[static_cast<int>(kind)];
}

bool NeedsRoot(Kind kind) {
  return kind == Kind::kCharDevice || kind == Kind::kLinkToCharDevice ||
         kind == Kind::kLinkOtherOwner || kind == Kind::kLinkChainOtherOwner;
}

// Makes dir/NAME.DAT of the kind, holding "old" where it holds anything; the regular file a link
// names is dir/REAL.DAT.
void Make(const TempDir& dir, Kind kind) {
  const std::string path = dir.File("NAME.DAT");
  const std::string real = dir.File("REAL.DAT");
  switch (kind) {
    case Kind::kRegular:
    case Kind::kReadOnly:
      dir.Write("NAME.DAT", "old");
      if (kind == Kind::kReadOnly) chmod(path.c_str(), 0444);
      break;
    case Kind::kMissing:
      break;
    case Kind::kDirectory:
      std::filesystem::create_directory(path);
      break;
    case Kind::kFifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
      break;
    case Kind::kCharDevice:
      ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
      break;
    case Kind::kLinkToCharDevice:
      ASSERT_EQ(mknod(real.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
      std::filesystem::create_symlink(real, path);
      break;
    case Kind::kLinkSameOwner:
      dir.Write("REAL.DAT", "old");
      std::filesystem::create_symlink("REAL.DAT", path);  // a relative link
      break;
    case Kind::kLinkOtherOwner:
      dir.Write("REAL.DAT", "old");
      chmod(real.c_str(), 0600);
      std::filesystem::create_symlink(real, path);
      ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0);
      break;
    case Kind::kLinkChainOtherOwner:
      dir.Write("REAL.DAT", "old");
      std::filesystem::create_symlink(real, dir.File("MIDDLE.DAT"));
      ASSERT_EQ(lchown(dir.File("MIDDLE.DAT").c_str(), 65534, 65534), 0);
      std::filesystem::create_symlink(dir.File("MIDDLE.DAT"), path);
      break;
    case Kind::kDanglingLink:
      std::filesystem::create_symlink(real, path);
      break;
  }
}

// The kind of thing at a path, and what a regular file there holds, as a test sees it after.
std::string Describe(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return "none";
  if (S_ISLNK(info.st_mode)) return "link";
  if (S_ISDIR(info.st_mode)) return "directory";
  if (S_ISFIFO(info.st_mode)) return "fifo";
  if (S_ISCHR(info.st_mode)) return "char device";
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return "file:" + content.str();
}

TEST(FileRulesTest, WritersWriteOnlyRegularFilesAndLinksOfTheSameOwner) {
  struct Case {
    Kind kind;
    int code;               // of every writer; RecordFile needs the file to exist
    const char* nameAfter;  // when a writer refused
    const char* realAfter;
  };
  const Case cases[] = {
      {Kind::kRegular, 0, "file:old", "none"},
      {Kind::kMissing, 0, "none", "none"},
      {Kind::kDirectory, kAccessDenied, "directory", "none"},
      {Kind::kFifo, kAccessDenied, "fifo", "none"},
      {Kind::kCharDevice, kAccessDenied, "char device", "none"},
      {Kind::kLinkToCharDevice, kAccessDenied, "link", "char device"},
      {Kind::kLinkSameOwner, 0, "link", "file:old"},
      {Kind::kLinkOtherOwner, kAccessDenied, "link", "file:old"},
      {Kind::kLinkChainOtherOwner, kAccessDenied, "link", "file:old"},
      {Kind::kDanglingLink, kAccessDenied, "link", "none"},
      {Kind::kReadOnly, kAccessDenied, "file:old", "none"},
  };
  enum Writer { kReplace, kAppend, kRecord };
  for (const Case& c : cases) {
    if (NeedsRoot(c.kind) && geteuid() != 0) continue;
    for (Writer writer : {kReplace, kAppend, kRecord}) {
      TempDir dir;
      Make(dir, c.kind);
      const PathMap paths;
      const std::string name = dir.File("NAME.DAT");
      IoError error;
      if (writer == kReplace) {
        error = WriteWholeFile(paths, name, "new");
      } else if (writer == kAppend) {
        error = AppendToFile(paths, name, "new");
      } else {
        RecordFile file;
        error = file.Open(paths, name);
        if (!error) error = file.WriteAt(0, "new");
      }
      const std::string what = std::string(KindName(c.kind)) + " writer " + std::to_string(writer);
      int expected = c.code;
      if (writer == kRecord && c.kind == Kind::kMissing) expected = kFileNotFound;
      EXPECT_EQ(error.code, expected) << what << ": " << error.reason;
      if (error) {
        EXPECT_EQ(error.path, name) << what;
        EXPECT_EQ(Describe(name), c.nameAfter) << what;
        EXPECT_EQ(Describe(dir.File("REAL.DAT")), c.realAfter) << what;
      } else {
        // The bytes went to the file itself, through a link that stays a link.
        const std::string written =
            writer == kAppend && c.kind != Kind::kMissing ? "file:oldnew" : "file:new";
        const bool linked = c.kind == Kind::kLinkSameOwner;
        EXPECT_EQ(Describe(dir.File(linked ? "REAL.DAT" : "NAME.DAT")), written) << what;
        if (linked) {
          EXPECT_EQ(Describe(name), "link") << what;
        }
      }
      // No temporary file is left behind either way.
      for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << what;
      }
    }
  }
}

TEST(FileRulesTest, CheckLinksAloneLetsAnythingButAForeignLinkPass) {
  for (Kind kind : {Kind::kRegular, Kind::kMissing, Kind::kFifo, Kind::kLinkSameOwner,
                    Kind::kLinkOtherOwner, Kind::kDanglingLink, Kind::kReadOnly}) {
    if (NeedsRoot(kind) && geteuid() != 0) continue;
    TempDir dir;
    Make(dir, kind);
    const int expected =
        kind == Kind::kLinkOtherOwner || kind == Kind::kDanglingLink ? kAccessDenied : 0;
    EXPECT_EQ(CheckLinks(PathMap(), dir.File("NAME.DAT")).code, expected) << KindName(kind);
  }
}

// Runs the check in a child process of the user nobody; true when it held there.
bool AsNobody(const std::function<bool()>& check) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

uid_t OwnerOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
}

// Root's 0644 file in a directory anyone may write: the user nobody could rename over it, but
// may not write it, so it is refused and stays root's.
TEST(FileRulesTest, AFileTheUserMayNotWriteIsRefusedWhereARenameWouldWork) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempDir dir;
  chmod(dir.path().c_str(), 0777);
  dir.Write("VEXA.CNF", "old");
  chmod(dir.File("VEXA.CNF").c_str(), 0644);
  EXPECT_TRUE(AsNobody([&dir] {
    const PathMap paths;
    return WriteWholeFile(paths, dir.File("VEXA.CNF"), "new").code == kAccessDenied &&
           AppendToFile(paths, dir.File("VEXA.CNF"), "new").code == kAccessDenied;
  }));
  EXPECT_EQ(dir.Read("VEXA.CNF"), "old");
  EXPECT_EQ(OwnerOf(dir.File("VEXA.CNF")), 0u);
}

// A fifo without a writer would hold a blocking open for ever; a device would never end.
TEST(FileRulesTest, ReadersOpenOnlyRegularFilesAndNeverWait) {
  for (Kind kind : {Kind::kFifo, Kind::kCharDevice, Kind::kLinkToCharDevice, Kind::kDirectory,
                    Kind::kLinkSameOwner, Kind::kRegular}) {
    if (NeedsRoot(kind) && geteuid() != 0) continue;
    TempDir dir;
    Make(dir, kind);
    const bool regular = kind == Kind::kLinkSameOwner || kind == Kind::kRegular;
    const PathMap paths;
    SharedFile shared;
    const IoError sharedError = shared.Open(paths, dir.File("NAME.DAT"));
    EXPECT_EQ(sharedError.code, regular ? 0 : kAccessDenied) << KindName(kind);
    TextReader reader;
    const IoError textError = reader.Open(paths, dir.File("NAME.DAT"));
    EXPECT_EQ(textError.code, regular ? 0 : kAccessDenied) << KindName(kind);
    if (!regular) {
      EXPECT_EQ(textError.path, dir.File("NAME.DAT"));
      EXPECT_FALSE(shared.IsOpen());
    } else {
      std::string line;
      EXPECT_FALSE(reader.ReadLine(line));
      EXPECT_EQ(line, "old");
    }
  }
}

#endif

TEST(TextReaderTest, CtrlZEndsTheTextOnlyAtTheEndWhenAsked) {
  TempDir dir;
  using V = std::vector<std::string>;
  struct Case {
    std::string content;
    V lines;
  };
  const std::string z = "\x1a";
  const std::string edge(TextReader::kBufferSize - 1, 'e');
  const Case cases[] = {
      {"a" + z + "b\r\nc\r\n", V{"a" + z + "b", "c"}},
      {"a\r\nb\r\n" + z, V{"a", "b"}},
      {"a\r\nb" + z, V{"a", "b"}},
      {z, V{}},
      {"a" + z + z, V{"a" + z}},  // only the last byte ends it
      {z + "\r\nz", V{z, "z"}},
      // The final Ctrl-Z just past a block, and one inside at the edge of a block.
      {edge + "\r" + z, V{edge}},
      {edge + z + "k\r\n", V{edge + z + "k"}},
  };
  for (const Case& c : cases) {
    dir.Write("VEXA.CNF", c.content);
    TextReader reader;
    ASSERT_FALSE(reader.Open(PathMap(), dir.File("VEXA.CNF"), CtrlZ::kEndsTextOnlyAtTheEnd));
    V lines;
    while (!reader.AtEnd() && lines.size() < 10) {
      std::string line;
      EXPECT_FALSE(reader.ReadLine(line, 2 * TextReader::kBufferSize));
      lines.push_back(line);
    }
    EXPECT_EQ(lines, c.lines) << c.content.size();
  }
}

TEST(FileLockTest, OneHolderAtATimeAndABoundedWait) {
  TempDir dir;
  const PathMap paths;
  dir.Write("VEXA.CNF", "x");
  ASSERT_EQ(chmod(dir.File("VEXA.CNF").c_str(), 0624), 0);
  FileLock first;
#ifdef _WIN32
  ASSERT_FALSE(first.Acquire(paths, dir.File("VEXA.CNF"), 0));
  EXPECT_TRUE(first.Held());
#else
  const mode_t umaskBefore = umask(077);
  const IoError taken = first.Acquire(paths, dir.File("VEXA.CNF"), 0);
  umask(umaskBefore);
  ASSERT_FALSE(taken);
  EXPECT_TRUE(first.Held());
  // Open to the classes that may write the file and to no other, whatever the umask: its owner
  // and group may write it, so they may take the lock; the others may only read it, so not.
  struct stat info;
  ASSERT_EQ(stat(dir.File("VEXA.CNF.lock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0660u);
#endif
  // Another open of the lock file (as another run has) waits its bound, then is refused.
  FileLock second;
  const IoError busy = second.Acquire(paths, dir.File("VEXA.CNF"), 100);
  EXPECT_EQ(busy.code, kAccessDenied);
  EXPECT_EQ(busy.path, dir.File("VEXA.CNF"));
  EXPECT_NE(busy.reason.find("VEXA.CNF.lock"), std::string::npos) << busy.reason;
  EXPECT_FALSE(second.Held());
  first.Release();
  EXPECT_FALSE(second.Acquire(paths, dir.File("VEXA.CNF"), 100));
}

// A run that may not write the file (here it is read-only) takes no lock, makes no lock file and
// is not held up by a run that holds the lock; a lock file itself made read-only is still shared
// by the runs that may write the file.
TEST(FileLockTest, OnlyARunThatMayWriteTheFileTakesTheLock) {
  TempDir dir;
  const PathMap paths;
  dir.Write("VEXA.CNF", "x");
  dir.Write("OTHER.CNF", "x");
  FileLock holder;
  ASSERT_FALSE(holder.Acquire(paths, dir.File("VEXA.CNF"), 0));
  ASSERT_EQ(chmod(dir.File("VEXA.CNF").c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir.File("OTHER.CNF").c_str(), 0444), 0);
  FileLock reader;
  // A wait for the holder would last this long and then be refused.
  EXPECT_FALSE(reader.Acquire(paths, dir.File("VEXA.CNF"), 10000));
  EXPECT_FALSE(reader.Held());
  EXPECT_FALSE(reader.Acquire(paths, dir.File("OTHER.CNF"), 0));
  EXPECT_FALSE(reader.Held());
  EXPECT_FALSE(dir.Exists("OTHER.CNF.lock"));
  holder.Release();

  ASSERT_EQ(chmod(dir.File("VEXA.CNF").c_str(), 0644), 0);
  ASSERT_EQ(chmod(dir.File("VEXA.CNF.lock").c_str(), 0444), 0);
  FileLock first, second;
  EXPECT_FALSE(first.Acquire(paths, dir.File("VEXA.CNF"), 0));
  EXPECT_TRUE(first.Held());
  EXPECT_EQ(second.Acquire(paths, dir.File("VEXA.CNF"), 0).code, kAccessDenied);
  first.Release();
  // Writable again, so the temporary directory can be removed on every host.
  for (const char* name : {"VEXA.CNF.lock", "OTHER.CNF"}) {
    ASSERT_EQ(chmod(dir.File(name).c_str(), 0644), 0);
  }
}

#ifndef _WIN32
TEST(FileLockTest, TheLockIsBesideTheFileALinkNamesAndMustBeARegularFile) {
  TempDir dir;
  const PathMap paths;
  std::filesystem::create_directory(dir.File("SHARED"));
  dir.Write("SHARED/VEXA.CNF", "x");
  std::filesystem::create_symlink(dir.File("SHARED/VEXA.CNF"), dir.File("VEXA.CNF"));
  {
    FileLock lock;
    ASSERT_FALSE(lock.Acquire(paths, dir.File("VEXA.CNF"), 0));
    EXPECT_TRUE(dir.Exists("SHARED/VEXA.CNF.lock"));
    EXPECT_FALSE(dir.Exists("VEXA.CNF.lock"));
  }
  ASSERT_EQ(mkfifo(dir.File("OTHER.CNF.lock").c_str(), 0666), 0);
  FileLock lock;
  EXPECT_EQ(lock.Acquire(paths, dir.File("OTHER.CNF"), 0).code, kAccessDenied);
}

TEST(RemoveStaleTemporariesTest, OnlyThoseOfDeadProcessesGo) {
  TempDir dir;
  dir.Write("VEXA.CNF", "x");
  const pid_t deadPid = fork();
  if (deadPid == 0) _exit(0);
  waitpid(deadPid, nullptr, 0);
  const std::string dead = std::to_string(deadPid);
  const std::string own = std::to_string(getpid());
  // Names of this version (a random part of 12 letters and digits) and of an earlier one.
  const std::vector<std::string> gone = {"VEXA.CNF.tmp.aB3dE6gH9jK0." + dead,
                                         "VEXA.CNF.tmp." + dead};
  const std::vector<std::string> kept = {
      "VEXA.CNF.tmp.aB3dE6gH9jK0." + own,  // this process's own
      "VEXA.CNF.tmp.1",                    // process 1 lives
      "VEXA.CNF.tmp.x1",
      "VEXA.CNF.tmp.aB3dE6gH9jK." + dead,    // a random part one short
      "VEXA.CNF.tmp.aB3dE6gH9jK0-." + dead,  // a character no name of ours holds
      "VEXA.CNF.tmp.aB3dE6gH9jK0." + dead + "x",
      "GT.CNF.tmp.aB3dE6gH9jK0." + dead,
      "VEXA.CNF"};
  for (const std::string& name : gone) dir.Write(name, "partial");
  for (const std::string& name : kept) {
    if (name != "VEXA.CNF") dir.Write(name, "partial");
  }
  std::filesystem::create_directory(dir.File("VEXA.CNF.tmp.Zz3dE6gH9jK0." + dead));
  RemoveStaleTemporaries(PathMap(), dir.File("VEXA.CNF"));
  for (const std::string& name : gone) EXPECT_FALSE(dir.Exists(name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(dir.Exists(name)) << name;
  EXPECT_TRUE(dir.Exists("VEXA.CNF.tmp.Zz3dE6gH9jK0." + dead)) << "a directory is never removed";
}

// Whatever stands beside the file under a name another account might guess (a fifo, a link, a
// file of its own) is never opened, and the replaced file is the run's own work alone; the names
// of two replaces differ.
TEST(WriteWholeFileTest, TemporaryFilesAreNewAndTheirNamesCannotBeKnownAhead) {
  TempDir dir;
  dir.Write("VEXA.CNF", "old");
  const std::string guessed = "VEXA.CNF.tmp." + std::to_string(getpid());
  ASSERT_EQ(mkfifo(dir.File(guessed).c_str(), 0666), 0);
  dir.Write("TARGET", "target");
  std::filesystem::create_symlink(dir.File("TARGET"), dir.File(guessed + ".link"));
  testing::FileWatch watch(dir.path(), IN_CREATE);
  ASSERT_TRUE(watch.watching());
  ASSERT_FALSE(WriteWholeFile(PathMap(), dir.File("VEXA.CNF"), "first"));
  ASSERT_FALSE(WriteWholeFile(PathMap(), dir.File("VEXA.CNF"), "second"));
  EXPECT_EQ(dir.Read("VEXA.CNF"), "second");
  EXPECT_EQ(dir.Read("TARGET"), "target");
  struct stat info;
  ASSERT_EQ(lstat(dir.File(guessed).c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  // Every file made in the directory meanwhile, looked at once the replaces are done.
  std::vector<std::string> made;
  watch.WaitFor(
      [&made](const std::string& name) {
        if (name.starts_with("VEXA.CNF.tmp.")) made.push_back(name);
        return false;
      },
      50);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_NE(made[0], made[1]);
  for (const std::string& name : made) {
    EXPECT_NE(name, guessed);
    EXPECT_TRUE(name.ends_with("." + std::to_string(getpid()))) << name;
  }
}

// The new file must have the old one's owner; a host that will not give it (a run by another
// account that may write the file) leaves the old file as it was, and the run is told.
TEST(WriteWholeFileTest, AnOwnerTheNewFileCannotTakeIsAnError) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempDir dir;
  chmod(dir.path().c_str(), 0777);
  dir.Write("VEXA.CNF", "old");
  ASSERT_EQ(chown(dir.File("VEXA.CNF").c_str(), 4242, 4242), 0);
  ASSERT_EQ(chmod(dir.File("VEXA.CNF").c_str(), 0666), 0);
  EXPECT_TRUE(AsNobody([&dir] {
    const IoError error = WriteWholeFile(PathMap(), dir.File("VEXA.CNF"), "new");
    return error.code == kAccessDenied && error.reason.find("owner") != std::string::npos;
  }));
  EXPECT_EQ(dir.Read("VEXA.CNF"), "old");
  EXPECT_EQ(OwnerOf(dir.File("VEXA.CNF")), 4242u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left
}

#endif

}  // namespace
}  // namespace vexa::platform

// Writing ahead: POSIX's (the Windows host writes the file at the end).
#ifndef _WIN32
namespace vexa::platform {
namespace {

std::vector<std::string> TemporariesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp.") != std::string::npos) names.push_back(name);
  }
  return names;
}

// The temporary file a write ahead of this process has made, once the helper has made and
// written it (waited for up to ten seconds); empty when none came.
std::string WrittenAheadFile(const TempDir& dir, const std::string& bytes) {
  const std::string own = "." + std::to_string(getpid());
  for (int tries = 0; tries < 1000; ++tries) {
    for (const std::string& name : TemporariesIn(dir)) {
      if (name.starts_with("VEXA.CNF.tmp.") && name.ends_with(own) && dir.Read(name) == bytes) {
        return name;
      }
    }
    usleep(10000);
  }
  return {};
}

// The bytes are in a temporary file beside the file, with its owner's permissions, before
// Finish; Finish puts them in its place, so a reader sees the old file or the new one whole.
TEST(WriteAheadTest, TheBytesAreWrittenBeforeFinishAndRenamedByIt) {
  TempDir dir;
  const PathMap paths;
  dir.Write("VEXA.CNF", "old");
  ASSERT_EQ(chmod(dir.File("VEXA.CNF").c_str(), 0640), 0);
  WriteAhead ahead;
  ahead.Begin(paths, dir.File("VEXA.CNF"), "new bytes");
  ASSERT_TRUE(ahead.Begun());
  const std::string temporary = WrittenAheadFile(dir, "new bytes");
  ASSERT_FALSE(temporary.empty()) << "nothing was written ahead";
  struct stat made {};
  ASSERT_EQ(stat(dir.File(temporary).c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Read("VEXA.CNF"), "old");  // the file itself waits for Finish
  bool done = false;
  ASSERT_FALSE(ahead.Finish(paths, dir.File("VEXA.CNF"), done));
  EXPECT_TRUE(done);
  EXPECT_FALSE(ahead.Begun());
  EXPECT_EQ(dir.Read("VEXA.CNF"), "new bytes");
  struct stat now {};
  ASSERT_EQ(stat(dir.File("VEXA.CNF").c_str(), &now), 0);
  EXPECT_EQ(now.st_mode & 07777, 0640u);
  EXPECT_TRUE(TemporariesIn(dir).empty());
}

// Finish puts nothing in place of a file that is no longer the one the write was begun for, nor
// of one that may not be written now: it says so, and the caller writes the file anew. Drop and a
// file not there take nothing either. No temporary file is left in any case.
TEST(WriteAheadTest, AFileChangedMeanwhileIsLeftToTheCaller) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> meanwhile;
    bool drop;  // Drop instead of Finish
  };
  const Case cases[] = {
      {"nothing changed, dropped", [](const TempDir&) {}, true},
      {"replaced by another file",
       [](const TempDir& dir) {
         dir.Write("OTHER", "edited");
         std::filesystem::rename(dir.File("OTHER"), dir.File("VEXA.CNF"));
       },
       false},
      {"its permissions changed",
       [](const TempDir& dir) { chmod(dir.File("VEXA.CNF").c_str(), 0600); }, false},
      {"made read-only", [](const TempDir& dir) { chmod(dir.File("VEXA.CNF").c_str(), 0444); },
       false},
      {"removed", [](const TempDir& dir) { std::filesystem::remove(dir.File("VEXA.CNF")); }, false},
      {"its temporary file taken away",
       [](const TempDir& dir) {
         std::filesystem::remove(dir.File(WrittenAheadFile(dir, "ahead")));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const PathMap paths;
    dir.Write("VEXA.CNF", "old");
    ASSERT_EQ(chmod(dir.File("VEXA.CNF").c_str(), 0644), 0);
    WriteAhead ahead;
    ahead.Begin(paths, dir.File("VEXA.CNF"), "ahead");
    ASSERT_FALSE(WrittenAheadFile(dir, "ahead").empty());
    c.meanwhile(dir);
    const std::string before = dir.Exists("VEXA.CNF") ? dir.Read("VEXA.CNF") : "(none)";
    if (c.drop) {
      ahead.Drop();
    } else {
      bool done = true;
      EXPECT_FALSE(ahead.Finish(paths, dir.File("VEXA.CNF"), done));
      EXPECT_FALSE(done);
    }
    EXPECT_FALSE(ahead.Begun());
    EXPECT_EQ(dir.Exists("VEXA.CNF") ? dir.Read("VEXA.CNF") : "(none)", before);
    EXPECT_TRUE(TemporariesIn(dir).empty());
  }
  // A file that is not there, or may not be written, is not written ahead at all.
  TempDir dir;
  WriteAhead ahead;
  ahead.Begin(PathMap(), dir.File("VEXA.CNF"), "ahead");
  EXPECT_FALSE(ahead.Begun());
  dir.Write("VEXA.CNF", "old");
  ASSERT_EQ(chmod(dir.File("VEXA.CNF").c_str(), 0444), 0);
  ahead.Begin(PathMap(), dir.File("VEXA.CNF"), "ahead");
  EXPECT_FALSE(ahead.Begun());
}

// The temporary files of dead runs go when a write is begun ahead, as they do when a file is
// written whole: a run signalled before its own write-back leaves none of them.
TEST(WriteAheadTest, TheTemporaryFilesOfDeadRunsGoFirst) {
  TempDir dir;
  dir.Write("VEXA.CNF", "old");
  const pid_t deadPid = fork();
  if (deadPid == 0) _exit(0);
  waitpid(deadPid, nullptr, 0);
  const std::string stale = "VEXA.CNF.tmp.aB3dE6gH9jK0." + std::to_string(deadPid);
  dir.Write(stale, "partial");
  WriteAhead ahead;
  ahead.Begin(PathMap(), dir.File("VEXA.CNF"), "ahead");
  ASSERT_FALSE(WrittenAheadFile(dir, "ahead").empty());
  EXPECT_FALSE(dir.Exists(stale));
  ahead.Drop();
  EXPECT_TRUE(TemporariesIn(dir).empty());
}

}  // namespace
}  // namespace vexa::platform
#endif
