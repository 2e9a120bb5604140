// The caller services in the whole program: "change" and "door.sys" with the caller's keys on a
// pipe, and the hidden typing of "change" on a pseudo-terminal, where the caller's screen and the
// local screen of door mode both show dots.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BbsDir.h"
#include "UserRecord.h"

namespace vexa::testing {
namespace {

// A BBS directory ready for the caller services: GTUSER.BBS holds the one caller line given, and
// USER.CTL three users, of whom John Smith, the caller in both caller lines below, is the third.
// Tests that derive offsets into USER.CTL count on that order.
struct ServicesBbs : BbsDir {
  explicit ServicesBbs(const std::string& callerLine) {
    WriteGtCnf("SM " + path() + "/MSG/\r\nCM 3\r\n");
    Write("VEXA.CNF", "Pause = 'Enter'\r\nPauseWait = 0\r\n");
    Write("GTUSER.BBS", callerLine);
    Write("USER.CTL", UserFile("SECRET"));
  }
  // Builds the whole USER.CTL with nothing but John's password left open, so a test can compare
  // the file byte for byte and notice a change to any other record or field. The call inside needs
  // its testing:: because this member hides the function of the same name.
  static std::string UserFile(const std::string& johnsPassword) {
    return testing::UserFile(
        {{.name = "SYS CTL", .phone = "", .password = "", .level = 0},
         {.name = "Ann Other",
          .phone = "0123456789",
          .password = "ANNPASS",
          .level = 'C',
          .number = 7},
         {.name = "John Smith", .phone = "0123 45678", .password = johnsPassword, .number = 12}});
  }
};

// The two callers differ in the speed and ANSI fields alone. In the door file these become 0,
// LOCAL and M for the local caller, but 3, 2400 and G for the remote one; the 45 appears there
// unchanged.
const std::string kLocalCaller = "B John Smith x LOCAL NOANSI y 45 60 9:30\r\n";
const std::string kRemoteCaller = "B John Smith x 2400 ANSI y 45 60 9:30\r\n";

TEST(ServicesE2ETest, ChangeThroughAPipeRewritesOneRecordOnly) {
  ServicesBbs bbs(kLocalCaller);
  // The keys are the present password, then the new one twice, each ended by Enter. They are typed
  // in small letters while USER.CTL holds capitals, so the test also covers the folding of case:
  // newpw1 must be stored as NEWPW1.
  const VexaResult result = bbs.Run({"change", "time"}, "secret\rnewpw1\rnewpw1\r");
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(bbs.Read("USER.CTL"), ServicesBbs::UserFile("NEWPW1"));
  EXPECT_NE(result.out.find("Password change complete\r\n\r\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(" it is now "), std::string::npos) << result.out;
  // The first letter is left out of the searched text so that an echo is found whether that letter
  // was shown as typed or as a capital.
  EXPECT_EQ(result.out.find("ecret"), std::string::npos);
  EXPECT_EQ(result.out.find("ewpw"), std::string::npos);
  // Nothing of the password reaches the settings or any other file.
  EXPECT_EQ(bbs.Read("VEXA.CNF").find("NEWPW1"), std::string::npos);
}

TEST(ServicesE2ETest, ALineThatDropsMidAnswerChangesNothing) {
  ServicesBbs bbs(kLocalCaller);
  const std::string before = bbs.Read("USER.CTL");
  // The pipe ends after "new", before the Enter of the repeated password. The end of a pipe counts
  // as the caller's line dropping, so the change is given up and "time" must not run, yet the exit
  // code stays 0.
  const VexaResult result = bbs.Run({"change", "time"}, "secret\rnewpw1\rnew");
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(bbs.Read("USER.CTL"), before);
  EXPECT_EQ(result.out.find("Password change"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find(" it is now "), std::string::npos) << result.out;
}

TEST(ServicesE2ETest, DoorFileForALocalAndARemoteCaller) {
  // The last two cases share a remote ANSI caller: the word noANSI ahead of door.sys is what turns
  // the fifth line from G to M, so the order of the words matters.
  const struct {
    std::string callerLine;
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {kLocalCaller, {"door.sys"}, "John Smith\r\n0\r\nLOCAL\r\n45\r\nM\r\nA\r\n"},
      {kRemoteCaller, {"door.sys"}, "John Smith\r\n3\r\n2400\r\n45\r\nG\r\nA\r\n"},
      {kRemoteCaller, {"noANSI", "door.sys"}, "John Smith\r\n3\r\n2400\r\n45\r\nM\r\nA\r\n"},
  };
  for (const auto& c : cases) {
    ServicesBbs bbs(c.callerLine);
    // The older file is there to be replaced. It has more lines than the six expected, so a write
    // that did not cut the file off would leave a tail and fail the exact comparison below.
    bbs.Write("DOOR.SYS", "an older, longer door file\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    const VexaResult result = bbs.Run(c.args, "");
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(bbs.Read("DOOR.SYS"), c.expected);
    EXPECT_NE(result.out.find("Preparing for door"), std::string::npos) << result.out;
  }
}

TEST(ServicesE2ETest, ADoorFileThatCannotBeWrittenEndsTheRunWithAClearError) {
  ServicesBbs bbs(kLocalCaller);
  // A directory under the door file's name makes opening it for writing fail even for root, whom
  // file permissions would not stop.
  std::filesystem::create_directory(bbs.File("DOOR.SYS"));
  const VexaResult result = bbs.Run({"door.sys", "time"}, "");
  ASSERT_FALSE(result.timedOut);
  EXPECT_NE(result.exitCode, 0);
  EXPECT_NE(result.err.find("DOOR.SYS"), std::string::npos) << result.err;
  // The failed door file must end the run before the next word, so the text of "time" may not
  // appear.
  EXPECT_EQ(result.out.find(" it is now "), std::string::npos) << result.out;
  EXPECT_TRUE(std::filesystem::is_directory(bbs.File("DOOR.SYS")));
}

// A BBS whose settings test every call, with the sysop's message area in place.
struct VerifyBbs : ServicesBbs {
  // The base constructor runs first, so the settings written here take the place of its VEXA.CNF.
  // The degrade text goes between the quotes of DegradeLevel as it is and must hold no quote
  // itself.
  explicit VerifyBbs(const std::string& degrade) : ServicesBbs(kLocalCaller) {
    Write("VEXA.CNF",
          "Pause = 'Enter'\r\nPauseWait = 0\r\nVerifyOdds = 1\r\n"
          "VerifyTries = 2\r\nDegradeLevel = '" +
              degrade + "'\r\n");
    Write("SYSOP.BBS", "The Board\r\nSomewhere\r\nSam Sysop\r\n");
    std::filesystem::create_directories(File("MSG/GTMSGS"));
    // The control file starts as 128 zero bytes and grows by 128 with a filed message, so its size
    // alone tells the tests whether the sysop was written to: 128 for no message, 256 for one.
    Write("MSG/MESSAGE.CTL", std::string(128, '\0'));
  }
  std::string Control() const { return Read("MSG/MESSAGE.CTL"); }
};

TEST(ServicesE2ETest, VerifyThroughAPipe) {
  {
    VerifyBbs bbs("D");
    const std::string before = bbs.Read("USER.CTL");
    // The stored number is "0123 45678" and the answer has its spaces elsewhere, so it can match
    // only if spaces are ignored: both come down to 012345678.
    const VexaResult result = bbs.Run({"verify", "time"}, "0123 456 78\r");
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("Verified, thank you!"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(" it is now "), std::string::npos) << result.out;
    EXPECT_EQ(bbs.Read("USER.CTL"), before);
    EXPECT_EQ(bbs.Control().size(), 128u);
  }
  {
    VerifyBbs bbs("Degraded");
    // Two wrong numbers use up VerifyTries = 2, which brings on the lower level and the report.
    // One more Enter follows them on the pipe.
    const VexaResult result = bbs.Run({"verify", "time"}, "111111111\r222222222\r\r");
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("your access to this"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(" it is now "), std::string::npos) << result.out;
    std::string expected = ServicesBbs::UserFile("SECRET");
    // John's is the third record, so his starts at 2 * kRecordSize. One byte in it may change: the
    // level becomes D, the first letter of "Degraded", while the message below gives the level's
    // full name.
    expected[2 * user_ctl::kRecordSize + user_ctl::kLevelAt] = 'D';
    EXPECT_EQ(bbs.Read("USER.CTL"), expected);
    EXPECT_EQ(bbs.Control().size(), 256u);
    // The message area was empty, so the report is number 00001. It shows the stored number
    // without its space and both wrong answers in the order they were typed.
    EXPECT_EQ(bbs.Read("MSG/GTMSGS/00001.MSG"),
              "Hi Sam,\r\n \r\nJohn Smith has failed phone number verification\r\n"
              "and now has access level 'Degraded'.\r\n \r\nNumber on files: 012345678\r\n"
              "Numbers just entered: 111111111, 222222222\r\n \r\nRegards, VEXA.\r\n");
  }
}

TEST(ServicesE2ETest, AVerifyCallerWhoHangsUpIsNeitherLoweredNorReported) {
  VerifyBbs bbs("D");
  const std::string before = bbs.Read("USER.CTL");
  // One complete wrong number and half of a second. With two tries allowed, the unfinished one
  // must not count as a failure, so neither the user's level nor the message area may change.
  const VexaResult result = bbs.Run({"verify", "time"}, "111111111\r2222");
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(bbs.Read("USER.CTL"), before);
  EXPECT_EQ(bbs.Control().size(), 128u);
  EXPECT_EQ(result.out.find("restricted"), std::string::npos) << result.out;
}

// The logon script of the README, with the BBS, the door and vexa put where this test has them.
TEST(ServicesE2ETest, TheReadmeLogonScriptRunsTheServicesAndTheDoor) {
#ifdef _WIN32
  GTEST_SKIP() << "the README's logon script is a POSIX shell script";
#else
  // The script is taken from the README itself, so a change to the documented script is tested
  // without a copy to keep in step.
  std::ifstream readme(std::string(VEXA_SOURCE_DIR) + "/README.md");
  std::stringstream content;
  content << readme.rdbuf();
  const std::string text = content.str();
  const size_t start = text.find("#!/bin/sh\n# logon.sh");
  ASSERT_NE(start, std::string::npos);
  // The script runs from its first line up to the code fence that closes it in the README.
  std::string script = text.substr(start, text.find("```", start) - start);
  // Replaces the first place where the text occurs and fails the test when there is none, so a
  // README that is reworded cannot leave a path of the example in the script. ASSERT_NE needs a
  // function that returns nothing, as this one does.
  auto replace = [&script](const std::string& from, const std::string& to) {
    const size_t at = script.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    script.replace(at, from.size(), to);
  };
  VerifyBbs bbs("D");
  replace("GTPATH=/srv/bbs", "GTPATH=" + bbs.path());
  // The line break before and the space after tie the match to a command at the start of a line,
  // leaving the word alone in comments and paths.
  replace("\nvexa ", std::string("\n") + VEXA_BINARY + " ");
  for (size_t at; (at = script.find("/srv/doors/game")) != std::string::npos;) {
    script.replace(at, std::string("/srv/doors/game").size(), "echo game");
  }
  bbs.Write("logon.sh", script);
  bbs.Write("DOOR.SYS", "an old caller's\r\n");
  // One pipe feeds the whole script: first the phone number for the check, then the old password
  // and the new one twice. The doubled backslashes leave \r for the shell's printf to turn into
  // Enter.
  const std::string command = "cd '" + bbs.path() +
                              "' && printf '012345678\\rsecret\\rnewpw1\\rnewpw1\\r' | "
                              "VEXA_CONSOLE= sh logon.sh >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << bbs.Read("err.txt");
  const std::string out = bbs.Read("out.txt");
  EXPECT_NE(out.find("Verified, thank you!"), std::string::npos) << out;
  EXPECT_NE(out.find("Password change complete"), std::string::npos) << out;
  // The door's line is 21 characters with its line end and must come last. Its --mono agrees with
  // the M in DOOR.SYS for a caller without ANSI.
  EXPECT_EQ(out.substr(out.size() - 21), "game --mono DOOR.SYS\n") << out;
  EXPECT_EQ(bbs.Read("DOOR.SYS"), "John Smith\r\n0\r\nLOCAL\r\n45\r\nM\r\nA\r\n");
  EXPECT_EQ(bbs.Read("USER.CTL"), ServicesBbs::UserFile("NEWPW1"));
#endif
}

// Standard input that is no caller at all (/dev/null, or a file of keys that runs out): the
// services get no answer and change nothing, and the words after them still run.
TEST(ServicesE2ETest, UnattendedInputThatRunsOutChangesNothing) {
  const struct {
    const char* input;  // standard input: the null device, or keys.txt in the BBS directory
    std::string keys;   // the content of keys.txt
    std::string phone;  // John's stored number
  } cases[] = {
      {"/dev/null", "", "0123 45678"},
      {"/dev/null", "", ""},
      {"keys.txt", "111111111\r2222", "0123 45678"},
      {"keys.txt", "0123", ""},
      {"keys.txt", "secret\rnewpw1\rnewp", "0123 45678"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " " + c.keys);
    VerifyBbs bbs("D");
    const std::string users =
        UserFile({{.name = "SYS CTL", .phone = "", .password = "", .level = 0},
                  {.name = "John Smith", .phone = c.phone, .number = 12}});
    bbs.Write("USER.CTL", users);
    bbs.Write("keys.txt", c.keys);
    // The service that is to read the keys must come first. Keys that begin with "secret" answer
    // "change"; all others, the empty ones included, go to "verify", and the second service finds
    // whatever is left.
    const bool verifyFirst = c.keys.rfind("secret", 0) != 0;
    VexaRun request = bbs.Request(verifyFirst ? std::vector<std::string>{"verify", "change"}
                                              : std::vector<std::string>{"change", "verify"});
    request.args.insert(request.args.end(), {"door.sys", "time"});
    request.inputPath = c.input == std::string("keys.txt") ? bbs.File("keys.txt") : c.input;
    const VexaResult result = RunVexa(request);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string& out = result.out;
    EXPECT_EQ(bbs.Read("USER.CTL"), users) << out;
    EXPECT_EQ(bbs.Control().size(), 128u);
    EXPECT_EQ(out.find("restricted"), std::string::npos) << out;
    EXPECT_EQ(out.find("Password change"), std::string::npos) << out;
    EXPECT_EQ(bbs.Read("DOOR.SYS"), "John Smith\r\n0\r\nLOCAL\r\n45\r\nM\r\nA\r\n");
    // Unlike a pipe that ends, input from a file or the null device that runs out is no dropped
    // line, so "time" still runs here.
    EXPECT_NE(out.find(" it is now "), std::string::npos) << out;
  }
}

#ifndef _WIN32
// vexa with a pseudo-terminal as the caller's line: each answer is typed once the prompt that
// asks for it is on the screen, so the terminal is in raw mode when the keys arrive.
struct PtyDialog {
  std::string screen;  // all the caller's terminal received
  int exitCode = -1;
};

// Plays a dialog of prompt and answer pairs in order. The loop sends an answer when its prompt has
// appeared and otherwise reads more of the screen, until the terminal closes or 20 seconds have
// passed for the whole dialog. A run that is killed or cannot be started keeps exit code -1.
PtyDialog RunOnPty(const ServicesBbs& bbs, const std::vector<std::string>& args,
                   const std::vector<std::string>& env,
                   const std::vector<std::pair<std::string, std::string>>& answers) {
  PtyDialog dialog;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return dialog;
  if (pid == 0) {
    if (chdir(bbs.path().c_str()) != 0) _exit(126);
    // ExecVexa passes on exactly this environment, so the BBS directory has to be named here;
    // nothing is taken over from the test's own.
    std::vector<std::string> envStrings = {"PATH=/usr/bin:/bin", "GTPATH=" + bbs.path()};
    for (const std::string& entry : env) envStrings.push_back(entry);
    ExecVexa(args, std::move(envStrings));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  size_t next = 0;
  // Moves past each prompt once it is answered. Without it a prompt asked twice, such as "NEW
  // password: ", would be found at its first place again and the second answer sent too early.
  size_t searchedFrom = 0;
  for (;;) {
    if (next < answers.size()) {
      const size_t at = dialog.screen.find(answers[next].first, searchedFrom);
      if (at != std::string::npos) {
        const std::string& keys = answers[next].second;
        if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) break;
        searchedFrom = at + answers[next].first.size();
        ++next;
        // Looks for the next prompt before reading again, since one block may have brought both
        // and nothing more would come until it is answered.
        continue;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    pollfd p{master, POLLIN, 0};
    // A timeout or an interrupted wait goes round again, where the time left is worked out afresh
    // and the deadline ends the run.
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // the program ended and the terminal closed
    dialog.screen.append(buffer, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  if (WIFEXITED(status)) dialog.exitCode = WEXITSTATUS(status);
  return dialog;
}

#endif

TEST(ServicesE2ETest, HiddenTypingOnATerminalShowsDotsToTheCallerAndTheSysop) {
#ifdef _WIN32
  GTEST_SKIP() << "the caller's line here is a pseudo-terminal";
#else
  ServicesBbs bbs(kRemoteCaller);
  const std::string console = bbs.File("console.txt");
  bbs.Write("console.txt", "");
  // The second answer, pw9x, is turned down and the new password asked for again, hence the same
  // prompt twice. Pw9xyz and pw9XYZ differ only in case, so they count as equal and are stored as
  // PW9XYZ.
  const PtyDialog dialog = RunOnPty(bbs, {"door", "change"}, {"VEXA_CONSOLE=" + console},
                                    {{"cancel): ", "Secret\r"},
                                     {"NEW password: ", "pw9x\r"},
                                     {"NEW password: ", "Pw9xyz\r"},
                                     {"AGAIN: ", "pw9XYZ\r"}});
  EXPECT_EQ(dialog.exitCode, 0) << dialog.screen;
  EXPECT_EQ(bbs.Read("USER.CTL"), ServicesBbs::UserFile("PW9XYZ"));
  const std::string local = bbs.Read("console.txt");
  // In door mode the local screen, here the file named by VEXA_CONSOLE, repeats what the caller
  // sees, so both must pass the same checks.
  for (const std::string* screen : {&dialog.screen, &local}) {
    EXPECT_NE(screen->find("cancel): "), std::string::npos) << *screen;
    // Six dots in a row, one for each letter of a six-letter password such as Secret.
    EXPECT_NE(screen->find("......"), std::string::npos) << *screen;
    EXPECT_NE(screen->find("....\r\n"), std::string::npos) << *screen;
    EXPECT_NE(screen->find("Password change complete"), std::string::npos) << *screen;
    // Pieces of the passwords as typed and in capitals, since an echo could come before or after
    // the folding of case.
    for (const char* typed : {"ecret", "ECRET", "pw9", "Pw9", "PW9"}) {
      EXPECT_EQ(screen->find(typed), std::string::npos) << typed << " in " << *screen;
    }
  }
#endif
}

}  // namespace
}  // namespace vexa::testing
