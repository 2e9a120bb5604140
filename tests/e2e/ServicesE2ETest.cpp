// The caller services in the whole program: "change" and "door.sys" with the caller's keys on a
// pipe, and the hidden typing of "change" on a pseudo-terminal, where the caller's screen and the
// local screen of door mode both show dots.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "RunVexa.h"

namespace vexa::testing {
namespace {

std::string Field(size_t width, const std::string& text) {
  std::string field(width, '\0');
  field.replace(0, text.size(), text);
  return field;
}

// A user record with a pattern in the bytes the program must leave alone.
std::string Record(const std::string& name, const std::string& phone, const std::string& password,
                   char level, uint8_t number) {
  std::string record(176, '\0');
  for (int i = 0; i < 176; ++i) record[i] = static_cast<char>(0x80 + i % 60);
  record[0] = 0;
  record.replace(1, 31, Field(31, name));
  record.replace(71, 31, Field(31, "Somewhere"));
  record.replace(102, 11, Field(11, phone));
  record.replace(113, 21, Field(21, password));
  record[134] = level;
  record.replace(150, 4, std::string{static_cast<char>(number), 0, 0, 0});
  return record;
}

struct ServicesBbs {
  TempDir dir;
  explicit ServicesBbs(const std::string& callerLine) {
    dir.Write("GT.CNF", "LO " + dir.path() + "\r\nSM " + dir.path() + "/MSG/\r\nCM 3\r\n");
    dir.Write("VEXA.CNF", "Pause = 'Enter'\r\nPauseWait = 0\r\n");
    dir.Write("GTUSER.BBS", callerLine);
    dir.Write("USER.CTL", UserFile("SECRET"));
  }
  static std::string UserFile(const std::string& johnsPassword) {
    return Record("SYS CTL", "", "", 0, 0) + Record("Ann Other", "0123456789", "ANNPASS", 'C', 7) +
           Record("John Smith", "0123 45678", johnsPassword, 'B', 12);
  }
  VexaResult Run(std::vector<std::string> args, std::string input) const {
    VexaRun request;
    request.args = std::move(args);
    request.input = std::move(input);
    request.env = {"GTPATH=" + dir.path()};
    request.workDir = dir.path();
    return RunVexa(request);
  }
};

const std::string kLocalCaller = "B John Smith x LOCAL NOANSI y 45 60 9:30\r\n";
const std::string kRemoteCaller = "B John Smith x 2400 ANSI y 45 60 9:30\r\n";

TEST(ServicesE2ETest, ChangeThroughAPipeRewritesOneRecordOnly) {
  ServicesBbs bbs(kLocalCaller);
  const VexaResult result = bbs.Run({"change", "time"}, "secret\rnewpw1\rnewpw1\r");
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(bbs.dir.Read("USER.CTL"), ServicesBbs::UserFile("NEWPW1"));
  EXPECT_NE(result.out.find("Password change complete\r\n\r\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(" it is now "), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("ecret"), std::string::npos);
  EXPECT_EQ(result.out.find("ewpw"), std::string::npos);
  // Nothing of the password reaches the settings or any other file.
  EXPECT_EQ(bbs.dir.Read("VEXA.CNF").find("NEWPW1"), std::string::npos);
}

TEST(ServicesE2ETest, ALineThatDropsMidAnswerChangesNothing) {
  ServicesBbs bbs(kLocalCaller);
  const std::string before = bbs.dir.Read("USER.CTL");
  const VexaResult result = bbs.Run({"change", "time"}, "secret\rnewpw1\rnew");
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(bbs.dir.Read("USER.CTL"), before);
  EXPECT_EQ(result.out.find("Password change"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find(" it is now "), std::string::npos) << result.out;
}

TEST(ServicesE2ETest, DoorFileForALocalAndARemoteCaller) {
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
    bbs.dir.Write("DOOR.SYS", "an older, longer door file\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    const VexaResult result = bbs.Run(c.args, "");
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(bbs.dir.Read("DOOR.SYS"), c.expected);
    EXPECT_NE(result.out.find("Preparing for door"), std::string::npos) << result.out;
  }
}

TEST(ServicesE2ETest, ADoorFileThatCannotBeWrittenEndsTheRunWithAClearError) {
  ServicesBbs bbs(kLocalCaller);
  std::filesystem::create_directory(bbs.dir.File("DOOR.SYS"));
  const VexaResult result = bbs.Run({"door.sys", "time"}, "");
  ASSERT_FALSE(result.timedOut);
  EXPECT_NE(result.exitCode, 0);
  EXPECT_NE(result.err.find("DOOR.SYS"), std::string::npos) << result.err;
  EXPECT_EQ(result.out.find(" it is now "), std::string::npos) << result.out;
  EXPECT_TRUE(std::filesystem::is_directory(bbs.dir.File("DOOR.SYS")));
}

// vexa with a pseudo-terminal as the caller's line: each answer is typed once the prompt that
// asks for it is on the screen, so the terminal is in raw mode when the keys arrive.
struct PtyDialog {
  std::string screen;  // all the caller's terminal received
  int exitCode = -1;
};

PtyDialog RunOnPty(const ServicesBbs& bbs, const std::vector<std::string>& args,
                   const std::vector<std::string>& env,
                   const std::vector<std::pair<std::string, std::string>>& answers) {
  PtyDialog dialog;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return dialog;
  if (pid == 0) {
    if (chdir(bbs.dir.path().c_str()) != 0) _exit(126);
    std::vector<std::string> envStrings = {"PATH=/usr/bin:/bin", "GTPATH=" + bbs.dir.path()};
    for (const std::string& entry : env) envStrings.push_back(entry);
    std::vector<char*> envp;
    for (std::string& entry : envStrings) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = {VEXA_BINARY};
    for (const std::string& arg : args) argStrings.push_back(arg);
    std::vector<char*> argv;
    for (std::string& arg : argStrings) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execve(VEXA_BINARY, argv.data(), envp.data());
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  size_t next = 0;
  size_t searchedFrom = 0;
  for (;;) {
    if (next < answers.size()) {
      const size_t at = dialog.screen.find(answers[next].first, searchedFrom);
      if (at != std::string::npos) {
        const std::string& keys = answers[next].second;
        if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) break;
        searchedFrom = at + answers[next].first.size();
        ++next;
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

TEST(ServicesE2ETest, HiddenTypingOnATerminalShowsDotsToTheCallerAndTheSysop) {
  ServicesBbs bbs(kRemoteCaller);
  const std::string console = bbs.dir.File("console.txt");
  bbs.dir.Write("console.txt", "");
  const PtyDialog dialog = RunOnPty(bbs, {"door", "change"}, {"VEXA_CONSOLE=" + console},
                                    {{"cancel): ", "Secret\r"},
                                     {"NEW password: ", "pw9x\r"},
                                     {"NEW password: ", "Pw9xyz\r"},
                                     {"AGAIN: ", "pw9XYZ\r"}});
  EXPECT_EQ(dialog.exitCode, 0) << dialog.screen;
  EXPECT_EQ(bbs.dir.Read("USER.CTL"), ServicesBbs::UserFile("PW9XYZ"));
  const std::string local = bbs.dir.Read("console.txt");
  for (const std::string* screen : {&dialog.screen, &local}) {
    EXPECT_NE(screen->find("cancel): "), std::string::npos) << *screen;
    EXPECT_NE(screen->find("......"), std::string::npos) << *screen;
    EXPECT_NE(screen->find("....\r\n"), std::string::npos) << *screen;
    EXPECT_NE(screen->find("Password change complete"), std::string::npos) << *screen;
    for (const char* typed : {"ecret", "ECRET", "pw9", "Pw9", "PW9"}) {
      EXPECT_EQ(screen->find(typed), std::string::npos) << typed << " in " << *screen;
    }
  }
}

}  // namespace
}  // namespace vexa::testing
