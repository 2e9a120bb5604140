// On Windows, a caller's pipe that takes nothing: in door mode the run gives the line up after
// VEXA_LINE_TIMEOUT, as after a hang-up; without door mode the pipe is the sysop's (a pager) and
// is waited for. (The POSIX build has StuckCallerTest.)
#ifdef _WIN32
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BbsDir.h"

namespace vexa::testing {
namespace {

TEST(WinStuckCallerTest, ADoorsPipeThatTakesNothingIsGivenUpAtTheLimit) {
  BbsDir bbs;
  bbs.CopyDemo();
  // Far more than the pipe holds.
  std::vector<std::string> words(200, "help");
  struct Case {
    bool door;
    bool endsInTime;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.door);
    std::vector<std::string> args = words;
    if (c.door) args.insert(args.begin(), "door");
    std::vector<std::string> env = bbs.Env();
    env.push_back("VEXA_LINE_TIMEOUT=1");
    ChildPipe in;
    ASSERT_TRUE(in.Make(true));
    // A small pipe that is never read.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, &inherit, 4096));
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    HANDLE process = StartChild(args, ChildEnvironment(env), bbs.path(), in.child, write, write);
    CloseIfOpen(in.child);
    CloseIfOpen(write);
    ASSERT_NE(process, nullptr);
    const bool ended = WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
    EXPECT_EQ(ended, c.endsInTime);
    if (ended) {
      DWORD code = 1;
      GetExitCodeProcess(process, &code);
      EXPECT_EQ(code, 0u);
    }
    TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
    CloseIfOpen(read);
    CloseIfOpen(in.ours);
  }
}

}  // namespace
}  // namespace vexa::testing
#endif
