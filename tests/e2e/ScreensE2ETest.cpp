// What other programs get from a run: a bulletin written to a file holds no working indicator,
// and a sysop at a terminal who sets NO_COLOR gets no colours, while a door's caller keeps them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "BbsDir.h"

namespace vexa::testing {
namespace {

// The demo BBS, its mail drive mapped, no local screen.
struct DemoBbs : BbsDir {
  DemoBbs() {
    CopyDemo();
    AddEnv("VEXA_DRIVE_M=" + path());
  }
  std::vector<std::string> Environment(const std::vector<std::string>& more) const {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "VEXA_CONSOLE="};
    const std::vector<std::string> own = Env();
    env.insert(env.end(), own.begin(), own.end());
    env.insert(env.end(), more.begin(), more.end());
    return env;
  }
};

// Runs vexa with standard input /dev/null and standard output the file at outPath; its exit
// code.
int RunToFile(const DemoBbs& bbs, const std::vector<std::string>& args,
              const std::vector<std::string>& env, const std::string& outPath) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || chdir(bbs.path().c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    ExecVexa(args, bbs.Environment(env));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs vexa on a pseudo-terminal (standard input and output both); what the terminal got.
std::string RunOnTerminal(const DemoBbs& bbs, const std::vector<std::string>& args,
                          const std::vector<std::string>& env) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (chdir(bbs.path().c_str()) != 0) _exit(126);
    ExecVexa(args, bbs.Environment(env));
  }
  std::string shown;
  char block[4096];
  for (;;) {
    const ssize_t n = read(master, block, sizeof block);
    if (n <= 0) break;  // EIO once the run has ended and closed the terminal
    shown.append(block, static_cast<size_t>(n));
  }
  close(master);
  waitpid(pid, nullptr, 0);
  return shown;
}

TEST(ScreensE2ETest, ABulletinFileHoldsNoWorkingIndicator) {
  DemoBbs bbs;
  const std::vector<std::string> words = {"gtlog", "logtots", "netlog", "messages", "outbound"};
  // The same words to a pipe with "nowork": the report as it should stand in the file.
  std::vector<std::string> plain = words;
  plain.insert(plain.begin(), "nowork");
  VexaRun piped = bbs.Request(plain);
  piped.inputPath = "/dev/null";
  const VexaResult pipeResult = RunVexa(piped);
  ASSERT_EQ(pipeResult.exitCode, 0) << pipeResult.err;
  ASSERT_TRUE(pipeResult.out.ends_with("\x1b[0;37m*\b \b")) << pipeResult.out;

  // NO_COLOR does not reach a file: its colours are the caller line's.
  const std::string file = bbs.File("BULLETIN.ANS");
  ASSERT_EQ(RunToFile(bbs, words, {"NO_COLOR=1"}, file), 0);
  const std::string bulletin = bbs.Read("BULLETIN.ANS");
  EXPECT_EQ(bulletin.find('\b'), std::string::npos);
  // Byte for byte the nowork report, ending in colour 7 without the bytes it would erase.
  EXPECT_EQ(bulletin, pipeResult.out.substr(0, pipeResult.out.size() - 4));
}

TEST(ScreensE2ETest, NoColorAtATerminalActsAsNoAnsiButNotForADoor) {
  const struct {
    const char* what;
    std::vector<std::string> env;
    std::vector<std::string> words;
    bool badLine;  // VEXA.CNF ends with a bad line, shown before the words are read
    bool coloured;
  } cases[] = {
      {"unset", {}, {"time"}, false, true},
      {"empty", {"NO_COLOR="}, {"time"}, false, true},
      {"set", {"NO_COLOR=1"}, {"time"}, false, false},
      {"set, a bad settings line first", {"NO_COLOR=yes"}, {"time"}, true, false},
      {"set, in door mode", {"NO_COLOR=1"}, {"door", "time"}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DemoBbs bbs;
    if (c.badLine) {
      bbs.Write("VEXA.CNF", bbs.Read("VEXA.CNF") + "Pause = 'Enter'\r\nPauseWait = 1\r\nBad\r\n");
    }
    const std::string shown = RunOnTerminal(bbs, c.words, c.env);
    EXPECT_NE(shown.find(" it is now "), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\x1b') != std::string::npos, c.coloured) << shown;
    if (c.badLine) {
      EXPECT_NE(shown.find("Error [Bad] Please tell sysop"), std::string::npos) << shown;
    }
  }
}

}  // namespace
}  // namespace vexa::testing
