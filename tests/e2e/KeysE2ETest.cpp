// Keys in the whole program: every byte of a piped caller is a key, UTF-8 typed by the caller
// follows VEXA_CHARSET, and standard input that is no caller (/dev/null, a file of keys) lets a
// cron job's run go on where the end of a caller's pipe is a hang-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BbsDir.h"
#include "CallerText.h"
#include "UserRecord.h"

namespace vexa::testing {
namespace {

using namespace std::literals;

struct KeysBbs : BbsDir {
  explicit KeysBbs(const std::string& settings = "Pause = 'Enter'\r\nPauseWait = 0\r\n") {
    WriteGtCnf();
    LimitRunsTo(15000);
    Write("SYSOP.BBS", "Board\r\nCity\r\nSam Sysop\r\n");
    Write("VEXA.CNF", settings);
  }
};

const std::string kStart = "Start chatting...\r\n";

TEST(KeysE2ETest, ANulFromThePipedCallerTakesNoKeyWithIt) {
  // Telnet's CR NUL after Enter, and a NUL typed among letters: "b" and "d" arrive.
  KeysBbs bbs;
  const VexaResult result = bbs.Run({"why?", "chat"}, "a\0bc\r\0de\x1a"s);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const size_t start = result.out.find(kStart);
  ASSERT_NE(start, std::string::npos) << result.out;
  EXPECT_EQ(result.out.substr(start + kStart.size(), 9), "abc\r\nde\r\n") << result.out;
}

TEST(KeysE2ETest, TelnetTypeAheadChangesThePasswordAsTyped) {
  // The caller types all three answers ahead, each Enter followed by telnet's NUL: the new
  // password is stored whole, its first letter not taken for the scan code of a NUL.
  KeysBbs bbs;
  bbs.Write("GTUSER.BBS", "B John Smith x LOCAL NOANSI y 45 60 9:30\r\n");
  const auto users = [](const std::string& password) {
    return UserFile(
        {{.name = "SYS CTL"}, {.name = "John Smith", .password = password, .number = 1}});
  };
  bbs.Write("USER.CTL", users("SECRET"));
  const VexaResult result = bbs.Run({"change"}, "secret\r\0newpass\r\0newpass\r\0"s);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(bbs.Read("USER.CTL"), users("NEWPASS")) << result.out;
}

TEST(KeysE2ETest, UtfEightKeysFollowTheCallersCharacterSet) {
  // An e with acute accent and a euro sign typed in UTF-8: with UTF-8 in force one PC
  // character each (130, shown again as UTF-8) and "?" for the euro, which the PC set lacks;
  // with the PC set each byte is a key, shown as it came.
  struct Case {
    const char* charset;
    std::string shown;
  };
  const Case cases[] = {
      {"utf8", "\xc3\xa9?\r\n"},
      {"cp437", "\xc3\xa9\xe2\x82\xac\r\n"},
      {"auto", "\xc3\xa9\xe2\x82\xac\r\n"},  // standard output is a pipe, not a terminal
  };
  for (const Case& c : cases) {
    KeysBbs bbs;
    VexaRun request = bbs.Request({"why?", "chat"}, "\xc3\xa9\xe2\x82\xac\x1a");
    request.env.push_back(std::string("VEXA_CHARSET=") + c.charset);
    const VexaResult result = RunVexa(request);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const size_t start = result.out.find(kStart);
    ASSERT_NE(start, std::string::npos) << result.out;
    EXPECT_EQ(result.out.substr(start + kStart.size(), c.shown.size()), c.shown) << c.charset;
  }
}

TEST(KeysE2ETest, UnattendedInputLetsTheCommandsRun) {
  // A cron job: standard input is /dev/null or a file of keys. A bad settings line, "more" and
  // "pause" go on at once once the input is used up, and every command word still runs.
  std::vector<std::string> words = {"more"};
  for (int i = 0; i < 30; ++i) words.push_back("LF");
  words.insert(words.end(), {"pause", "pause", "time"});
  const std::string prompt = "Please press ENTER to continue ";
  struct Case {
    const char* input;
    int prompts;  // shown: only as long as the file has keys to answer them
  };
  const Case cases[] = {{"/dev/null", 0}, {"enter.txt", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    KeysBbs bbs("Pause = 'Enter'\r\nPauseWait = 0\r\nOops\r\n");
    bbs.Write("enter.txt", "\r");
    const std::string path = c.input[0] == '/' ? c.input : bbs.File(c.input);
    VexaRun request = bbs.Request(words);
    request.inputPath = path;
    const VexaResult result = RunVexa(request);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("Error [\x1b[1;35mOops"), std::string::npos) << result.out;
    EXPECT_EQ(Count(result.out, prompt), c.prompts) << result.out;
    EXPECT_NE(result.out.find(" it is now "), std::string::npos) << result.out;
    // The error report's 3 line ends, the 30 LFs and the time line's 2: no line was lost.
    EXPECT_EQ(Count(result.out, "\r\n"), 35) << result.out;
  }
}

TEST(KeysE2ETest, TheEndOfACallersPipeIsStillAHangUp) {
  KeysBbs bbs;
  const VexaResult result = bbs.Run({"pause", "time"}, "");
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Count(result.out, "Please press ENTER"), 1) << result.out;
  EXPECT_EQ(result.out.find(" it is now "), std::string::npos) << result.out;
}

}  // namespace
}  // namespace vexa::testing
