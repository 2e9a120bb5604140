// File input and output: the line reader, record reads, appends, replacement, rename, codes.
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "TempDir.h"
#include "platform/Files.h"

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

TEST(ReplaceFileTest, ReplacesWhole) {
  TempDir dir;
  const PathMap paths;
  dir.Write("VEXA.CNF", "old content that is longer");
  ASSERT_FALSE(ReplaceFile(paths, dir.File("VEXA.CNF"), "new"));
  EXPECT_EQ(dir.Read("VEXA.CNF"), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left behind
  ASSERT_FALSE(ReplaceFile(paths, dir.File("NEW.CNF"), "made"));
  EXPECT_EQ(dir.Read("NEW.CNF"), "made");
}

TEST(ReplaceFileTest, FailureKeepsTheOldFile) {
  TempDir dir;
  const PathMap paths;
  dir.Write("VEXA.CNF", "old");
  // The temporary name taken by a directory makes the write fail, for root too.
  std::filesystem::create_directory(dir.File("VEXA.CNF.tmp." + std::to_string(getpid())));
  const IoError error = ReplaceFile(paths, dir.File("VEXA.CNF"), "new");
  EXPECT_TRUE(error);
  EXPECT_EQ(error.path, dir.File("VEXA.CNF"));
  EXPECT_EQ(dir.Read("VEXA.CNF"), "old");
  // A directory that is a regular file cannot hold the file.
  dir.Write("FILE", "f");
  EXPECT_EQ(ReplaceFile(paths, dir.File("FILE/VEXA.CNF"), "new").code, kPathNotFound);
  EXPECT_EQ(dir.Read("FILE"), "f");
}

TEST(ReplaceFileTest, WriteFaultKeepsTheOldFile) {
  TempDir dir;
  dir.Write("DOOR.SYS", "old");
  // A file size limit makes the write fail part way, for root too; tried in a child so the
  // limit stays there.
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit { 8, 8 };
    setrlimit(RLIMIT_FSIZE, &limit);
    const IoError error = ReplaceFile(PathMap(), dir.File("DOOR.SYS"), std::string(100, 'n'));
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

TEST(ReplaceFileTest, FollowsLinksAndKeepsTheOwner) {
  TempDir dir;
  const PathMap paths;
  dir.Write("REAL.CNF", "old");
  std::filesystem::create_symlink(dir.File("REAL.CNF"), dir.File("VEXA.CNF"));
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir.File("REAL.CNF").c_str(), 65534, 65534), 0);
  }
  ASSERT_FALSE(ReplaceFile(paths, dir.File("VEXA.CNF"), "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("VEXA.CNF")));
  EXPECT_EQ(dir.Read("REAL.CNF"), "new");
  if (geteuid() == 0) {
    struct stat info;
    ASSERT_EQ(stat(dir.File("REAL.CNF").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }
}

TEST(ReplaceFileTest, ReadOnlyFileIsNotReplaced) {
  TempDir dir;
  dir.Write("VEXA.CNF", "old");
  ASSERT_EQ(chmod(dir.File("VEXA.CNF").c_str(), 0444), 0);
  const IoError error = ReplaceFile(PathMap(), dir.File("VEXA.CNF"), "new");
  EXPECT_EQ(error.code, kAccessDenied);
  EXPECT_EQ(dir.Read("VEXA.CNF"), "old");
}

TEST(ReplaceFileTest, AFailedTemporaryFileIsNamedInTheReason) {
  TempDir dir;
  dir.Write("VEXA.CNF", "old");
  const std::string temporary = "VEXA.CNF.tmp." + std::to_string(getpid());
  std::filesystem::create_directory(dir.File(temporary));
  const IoError error = ReplaceFile(PathMap(), dir.File("VEXA.CNF"), "new");
  EXPECT_NE(error.reason.find("(creating " + temporary + " beside it)"), std::string::npos)
      << error.reason;
}

TEST(DeleteAndRenameTest, DosRules) {
  TempDir dir;
  const PathMap paths;
  dir.Write("A.TXT", "a");
  dir.Write("B.TXT", "b");
  // Renaming onto an existing name is refused, as DOS refuses it.
  EXPECT_EQ(RenameFile(paths, dir.File("A.TXT"), dir.File("B.TXT")).code, kAccessDenied);
  EXPECT_EQ(dir.Read("B.TXT"), "b");
  ASSERT_FALSE(RenameFile(paths, dir.File("A.TXT"), dir.File("C.TXT")));
  EXPECT_EQ(dir.Read("C.TXT"), "a");
  EXPECT_FALSE(dir.Exists("A.TXT"));
  ASSERT_FALSE(DeleteFile(paths, dir.File("C.TXT")));
  EXPECT_FALSE(dir.Exists("C.TXT"));
  EXPECT_EQ(DeleteFile(paths, dir.File("C.TXT")).code, kFileNotFound);
}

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

}  // namespace
}  // namespace vexa::platform
