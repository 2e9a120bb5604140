// The message writer: the control record byte for byte, the text file's lines, the numbering
// (empty file, fragments, numbers taken, the 16-bit limit) and all-or-nothing on failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "FakePlatform.h"
#include "TempDir.h"
#include "app/Run.h"
#include "bbsdata/MessageWriter.h"
#include "platform/IoError.h"

namespace vexa::bbsdata {
namespace {

using testing::FakePlatform;
using testing::TempDir;

// A control record whose unnamed bytes hold a pattern, so fields that must be carried over or
// cleared show.
std::string ControlRecord(int16_t number, const std::string& to = "Ann Smith") {
  std::string record(kMessageRecordSize, '\0');
  // The pattern runs from 0x40 to 0x7B and is never NUL, so a byte that was wrongly cleared or
  // copied stands out.
  for (int i = 0; i < kMessageRecordSize; ++i) record[i] = static_cast<char>(0x40 + i % 60);
  record[0] = 0;
  // The number is stored low byte first: 42 becomes 2A 00 and -3 becomes FD FF.
  record[1] = static_cast<char>(number & 0xFF);
  record[2] = static_cast<char>((number >> 8) & 0xFF);
  // The 31 bytes of the name field are cleared first, so no pattern byte follows the shorter name
  // put there next.
  record.replace(34, 31, std::string(31, '\0'));
  record.replace(34, to.size(), to);
  return record;
}

// The platform is declared before the run that is built on it, because members are made in this
// order and destroyed in reverse.
struct WriterRun {
  TempDir bbs;
  FakePlatform host;
  Run run{host, {}};
  std::string area;
  MessageState message;
  explicit WriterRun(const std::string& control) {
    // 21 May 1995 at 09:07; the zero after the day is the weekday, Sunday.
    host.now = {1995, 5, 21, 0, 9, 7, 0, 0};
    run.today = dates::MakeToday(host.now, false);
    run.screen.title = "Quendry's GT utility";
    std::filesystem::create_directories(bbs.File("MAIL/GTMSGS"));
    bbs.Write("MAIL/MESSAGE.CTL", control);
    // The area ends in a backslash while the directories were made with slashes, so the writer has
    // to resolve a DOS style path to reach the same files.
    area = bbs.path() + "/MAIL\\";
  }
  // Opens a message and leaves it open in the message member; the test itself must call
  // SignOffMessage to have it written.
  void Post(const std::string& to = "Ann Smith", const std::string& subject = "Hello") {
    message = PostMessage(area, to, 0, 0, subject);
  }
  std::string Control() const { return bbs.Read("MAIL/MESSAGE.CTL"); }
};

// A text may fill at most width - 1 bytes: "123456" in 6 bytes loses its last digit so that the
// NUL fits.
TEST(TextToFixed, FillsWithNulAndKeepsOneNulAtTheEnd) {
  const struct {
    std::string text;
    size_t width;
    std::string field;
  } cases[] = {
      {"Ann", 6, std::string("Ann\0\0\0", 6)},
      {"", 6, std::string(6, '\0')},
      {"05/21/95", 9, std::string("05/21/95\0", 9)},
      {"123456", 6, std::string("12345\0", 6)},
      {std::string(40, 'x'), 31, std::string(30, 'x') + std::string(1, '\0')},
  };
  for (const auto& c : cases) {
    // Filled with '#' beforehand, so a byte that TextToFixed fails to set is seen.
    std::string field(c.width, '#');
    TextToFixed(c.text, field.data(), c.width);
    EXPECT_EQ(field, c.field) << c.text;
  }
}

TEST(MessageFileName, FiveDigitsWithLeadingZeros) {
  EXPECT_EQ(MessageFileName(7), "00007.MSG");
  EXPECT_EQ(MessageFileName(42), "00042.MSG");
  EXPECT_EQ(MessageFileName(12345), "12345.MSG");
  EXPECT_EQ(MessageFileName(32767), "32767.MSG");
}

// The last record holds 41, so the new message is 42. The old records must stay as they are, and
// the new one is compared over its full 128 bytes, which also shows any stray byte in the gaps.
TEST(PostMessage, AppendsTheRecordByteForByteAndWritesTheText) {
  const std::string old = ControlRecord(40) + ControlRecord(41);
  WriterRun w(old);
  w.message = PostMessage(w.area, "Ann Smith", 5, 7, "Verification failure");
  PostMessageLine(w.message, "First line");
  PostMessageLine(w.message, "Second line");
  SignOffMessage(w.run, w.message);

  const std::string control = w.Control();
  ASSERT_EQ(control.size(), 3u * kMessageRecordSize);
  EXPECT_EQ(control.substr(0, old.size()), old);
  // Starts as NULs, so each byte not set below is expected to be cleared and not copied from the
  // record before.
  std::string expected(kMessageRecordSize, '\0');
  expected[1] = 42;
  expected.replace(3, 20, "Quendry's GT utility");
  expected.replace(34, 9, "Ann Smith");
  expected.replace(65, 20, "Verification failure");
  expected.replace(96, 8, "05/21/95");
  expected[105] = 5;
  expected.replace(107, 5, "09:07");
  // The platform counts weekdays from 0, the record from 1.
  expected[113] = 1;  // Sunday
  // These two bytes are carried over from the last old record, which starts at 128. The pattern
  // gives them values other than zero, so clearing them would fail here.
  expected[114] = old[128 + 114];
  expected[115] = old[128 + 115];
  expected[116] = 7;
  expected[118] = 1;
  EXPECT_EQ(control.substr(old.size()), expected);
  // The greeting takes only the first word of the addressee, and the blank lines hold one space.
  EXPECT_EQ(w.bbs.Read("MAIL/GTMSGS/00042.MSG"),
            "Hi Ann,\r\n \r\nFirst line\r\nSecond line\r\n \r\nRegards, VEXA.\r\n");
  EXPECT_FALSE(w.message.Open);
}

// Only whole records of 128 bytes count. With one record and 50 stray bytes the file is 178 long,
// so the new record goes to offset 128 and the file ends at 256. A last number of -3 would lead to
// -2, which is below 1, so the numbering starts again at 1.
TEST(PostMessage, NumbersFromTheLastWholeRecord) {
  const struct {
    std::string control;
    int number;
    size_t recordAt;  // where the new record must start
  } cases[] = {
      {"", 1, 0},                                          // empty: the first message
      {ControlRecord(6), 7, 128},                          // one record
      {ControlRecord(9) + std::string(50, 'z'), 10, 128},  // a fragment is written over
      {ControlRecord(-3), 1, 128},                         // a number below 1 starts again at 1
      {std::string(60, '\0'), 1, 0},                       // only a fragment
  };
  for (const auto& c : cases) {
    WriterRun w(c.control);
    w.Post("Bob");
    SignOffMessage(w.run, w.message);
    const std::string control = w.Control();
    ASSERT_EQ(control.size(), c.recordAt + kMessageRecordSize) << c.number;
    EXPECT_EQ(control.substr(0, c.recordAt), c.control.substr(0, c.recordAt));
    // The casts keep a byte of 0x80 or more from being sign-extended where char is signed.
    EXPECT_EQ(static_cast<unsigned char>(control[c.recordAt + 1]) |
                  (static_cast<unsigned char>(control[c.recordAt + 2]) << 8),
              c.number);
    EXPECT_EQ(w.bbs.Read("MAIL/GTMSGS/" + MessageFileName(c.number)),
              "Hi Bob,\r\n \r\n \r\nRegards, VEXA.\r\n");
  }
}

// The record says 42 is next, but that text file exists. It must not be overwritten, so both the
// file name and the record move on to 43.
TEST(PostMessage, PassesOverANumberWhoseTextFileIsThere) {
  WriterRun w(ControlRecord(41));
  w.bbs.Write("MAIL/GTMSGS/00042.MSG", "another message");
  w.Post();
  SignOffMessage(w.run, w.message);
  EXPECT_EQ(w.bbs.Read("MAIL/GTMSGS/00042.MSG"), "another message");
  EXPECT_TRUE(w.bbs.Exists("MAIL/GTMSGS/00043.MSG"));
  EXPECT_EQ(w.Control()[128 + 1], 43);
}

TEST(PostMessage, ControlCharactersInLinesAndFieldsAreShownAsQuestionMarks) {
  WriterRun w("");
  w.run.screen.title = "Title\x01";
  w.Post("Eve\x1b[2J", "Sub\x7fject");
  // The length is given because the text holds a NUL, at which a plain C string would stop. The
  // literal is split so that the "d" is not read as one more digit of \x1a.
  PostMessageLine(w.message, std::string("a\rb\nc\x1a"
                                         "d\0e",
                                         9));
  SignOffMessage(w.run, w.message);
  EXPECT_EQ(w.bbs.Read("MAIL/GTMSGS/00001.MSG"),
            "Hi Eve?[2J,\r\n \r\na?b?c?d?e\r\n \r\nRegards, VEXA.\r\n");
  const std::string control = w.Control();
  ASSERT_EQ(control.size(), static_cast<size_t>(kMessageRecordSize));
  // Each control character becomes one question mark, so the length of a field does not change;
  // 0x7F counts as one too.
  EXPECT_EQ(control.substr(3, 7), std::string("Title?\0", 7));
  EXPECT_EQ(control.substr(34, 8), std::string("Eve?[2J\0", 8));
  EXPECT_EQ(control.substr(65, 8), std::string("Sub?ject", 8));
}

// The open message is held in MessageState. SignOffMessage alone writes the text file and the
// record, and then closes the message.
TEST(PostMessage, NothingReachesTheFilesBeforeTheSignOff) {
  WriterRun w(ControlRecord(1));
  w.Post();
  PostMessageLine(w.message, "body");
  EXPECT_EQ(w.Control().size(), 128u);
  EXPECT_FALSE(w.bbs.Exists("MAIL/GTMSGS/00002.MSG"));
  SignOffMessage(w.run, w.message);
  EXPECT_EQ(w.Control().size(), 256u);
  // A sign-off or line with no message open does nothing.
  SignOffMessage(w.run, w.message);
  PostMessageLine(w.message, "stray");
  EXPECT_EQ(w.Control().size(), 256u);
}

// Runs the sign-off expecting the run to end; returns the failure.
platform::IoError SignOffFails(Run& run, MessageState& message) {
  try {
    SignOffMessage(run, message);
  } catch (const platform::RunTimeFailure& failure) {
    return failure.error;
  }
  // ADD_FAILURE is used since FAIL and the ASSERT macros return without a value and do not compile
  // in a function that returns one.
  ADD_FAILURE() << "the sign-off did not end the run";
  return {};
}

// With 32767 in the last record there is no next number, so the sign-off must fail before either
// file has changed.
TEST(PostMessage, NumbersNeverPass32767) {
  const std::string old = ControlRecord(kHighestMessageNumber);
  WriterRun w(old);
  w.Post();
  const platform::IoError error = SignOffFails(w.run, w.message);
  EXPECT_EQ(error.code, platform::kWriteFault);
  EXPECT_NE(error.reason.find("32767"), std::string::npos);
  EXPECT_EQ(w.Control(), old);
  EXPECT_TRUE(std::filesystem::is_empty(w.bbs.File("MAIL/GTMSGS")));
}

// Neither the control file nor the text directory is created when missing. The error codes differ:
// file not found for the first, path not found for the second.
TEST(PostMessage, MissingFilesEndTheRunAndChangeNothing) {
  {
    WriterRun w(ControlRecord(3));
    std::filesystem::remove(w.bbs.File("MAIL/MESSAGE.CTL"));
    w.Post();
    EXPECT_EQ(SignOffFails(w.run, w.message).code, platform::kFileNotFound);
    EXPECT_FALSE(w.bbs.Exists("MAIL/MESSAGE.CTL"));
  }
  {
    WriterRun w(ControlRecord(3));
    // The directory is still empty here, which lets remove() take it away.
    std::filesystem::remove(w.bbs.File("MAIL/GTMSGS"));
    w.Post();
    EXPECT_EQ(SignOffFails(w.run, w.message).code, platform::kPathNotFound);
    EXPECT_EQ(w.Control(), ControlRecord(3));
  }
}

// A full disk, made with the file-size limit: writes past the limit fail as a full disk's do.
class FileSizeLimit {
 public:
  // The limit holds for the whole process, so an object of this class should live only around the
  // call under test.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // By default SIGXFSZ ends the process. When it is ignored, the write past the limit returns an
    // error instead, which is what the writer must handle.
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without special rights.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes back before the handler, so there is no moment with the low limit and the
    // default signal action together.
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_;
};

TEST(PostMessage, AFullDiskLeavesTheOldFilesAsTheyWere) {
  const std::string old = ControlRecord(1) + ControlRecord(2);
  {
    // Room for the text file but not for the record after the 256 bytes of MESSAGE.CTL.
    WriterRun w(old);
    w.Post();
    // Declared outside the inner block so that the checks, and any report they print, run with the
    // old limit back in force.
    platform::IoError error;
    {
      // The text is only 31 bytes and fits in 256, but the new record would start at offset 256,
      // so that write fails and the text file must be taken away again.
      FileSizeLimit limit(old.size());
      error = SignOffFails(w.run, w.message);
    }
    EXPECT_NE(error.code, 0);
    EXPECT_EQ(w.Control(), old);
    EXPECT_FALSE(w.bbs.Exists("MAIL/GTMSGS/00003.MSG"));
  }
  {
    // No room even for the text file.
    WriterRun w(old);
    w.Post();
    // Twenty lines of 62 bytes with their line ends make 1240, well past the limit of 100.
    for (int i = 0; i < 20; ++i) PostMessageLine(w.message, std::string(60, 'x'));
    platform::IoError error;
    {
      FileSizeLimit limit(100);
      error = SignOffFails(w.run, w.message);
    }
    EXPECT_NE(error.code, 0);
    EXPECT_EQ(w.Control(), old);
    // A partly written text file must not stay behind either.
    EXPECT_TRUE(std::filesystem::is_empty(w.bbs.File("MAIL/GTMSGS")));
  }
}

}  // namespace
}  // namespace vexa::bbsdata
