// The README's logon script that tells vexa's exit levels from its run-time errors and from a
// hang-up, run as it stands there, on a copy of the demo BBS.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BbsDir.h"

namespace vexa::testing {
namespace {

// The shell block of README.md that begins with the script's name line.
std::string ScriptOfReadme(const std::string& nameLine) {
  std::ifstream in(std::string(VEXA_SOURCE_DIR) + "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  const size_t start = readme.find("```sh\n#!/bin/sh\n" + nameLine);
  if (start == std::string::npos) return {};
  const size_t body = start + 6;
  return readme.substr(body, readme.find("```", body) - body);
}

struct ScriptResult {
  std::string out;
  std::string err;
  int exitCode = -1;
};

// Runs the script with sh, vexa found on PATH, standard input as given: a file, or "" for a
// pipe that is at its end at once (the caller's line dropped).
ScriptResult RunScript(const BbsDir& bbs, const std::string& script, const std::string& input) {
  const std::string scriptPath = bbs.File("exit-level.sh");
  bbs.Write("exit-level.sh", script);
  const std::string outPath = bbs.File("script.out");
  const std::string errPath = bbs.File("script.err");
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = input.empty() ? pipeEnds[0] : open(input.c_str(), O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    close(pipeEnds[1]);
    setsid();  // no controlling terminal: no local screen is found
    const std::string binDir = std::filesystem::path(VEXA_BINARY).parent_path().string();
    std::vector<std::string> env = {"PATH=" + binDir + ":/usr/bin:/bin",
                                    "VEXA_CONSOLE=", "GTPATH=" + bbs.path(),
                                    "VEXA_DRIVE_M=" + bbs.path()};
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string shell = "/bin/sh";
    std::string file = scriptPath;
    char* argv[] = {shell.data(), file.data(), nullptr};
    execve("/bin/sh", argv, envp.data());
    _exit(127);
  }
  close(pipeEnds[0]);
  close(pipeEnds[1]);  // the pipe is at its end once the script's vexa reads it
  int status = 0;
  waitpid(pid, &status, 0);
  ScriptResult result;
  result.out = bbs.Read("script.out");
  result.err = bbs.Read("script.err");
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(ExitCodesTest, TheReadmeScriptTellsLevelsFromErrorsAndHangUps) {
  const std::string script = ScriptOfReadme("# exit-level.sh");
  ASSERT_FALSE(script.empty()) << "README.md holds no exit-level.sh";
  const struct {
    const char* what;
    const char* input;
    bool logIsFifo;  // GT.LOG a fifo: run-time error 5, a code that is also a level
    std::string out;
    int exitCode;
    const char* errorStart;
  } cases[] = {
      // The demo caller has ANSI and unread mail, and the last call shows no password: 7.
      {"levels", "/dev/null", false,
       "the caller has ANSI\nunread mail is waiting\nthe last call shows no password\n", 0, ""},
      {"hang-up at the pause", "", false, "the caller hung up\n", 0, ""},
      {"run-time error 5", "/dev/null", true, "", 1, "vexa failed: Runtime error 5: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BbsDir bbs;
    bbs.CopyDemo();
    if (c.logIsFifo) {
      std::filesystem::remove(bbs.File("GT.LOG"));
      ASSERT_EQ(mkfifo(bbs.File("GT.LOG").c_str(), 0644), 0);
    }
    const ScriptResult result = RunScript(bbs, script, c.input);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    // The script's own lines, after whatever vexa showed the caller.
    const std::string out = result.out;
    EXPECT_TRUE(out.ends_with(c.out)) << out;
    if (c.out.empty()) {
      // A failed run says no level at all.
      for (const char* level : {"the caller has ANSI\n", "unread mail is waiting\n",
                                "the last call shows no password\n", "the caller hung up\n"}) {
        EXPECT_EQ(out.find(level), std::string::npos) << out;
      }
    }
    // The script speaks on standard error only of a failed run.
    if (*c.errorStart == '\0') {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_TRUE(result.err.starts_with(c.errorStart)) << result.err;
    }
  }
}

}  // namespace
}  // namespace vexa::testing
