#include "app/HtmlRun.h"

#include <algorithm>
#include <new>
#include <utility>

#include "app/MainFlow.h"
#include "app/Run.h"
#include "platform/IoError.h"
#include "terminal/HtmlScreen.h"

namespace vexa::app {

namespace {

constexpr const char* kHtmlOption = "--html";

// The host with the caller's line taken away: what would go to the caller goes to the screen
// kept for the page, and the caller's input is a file used up (no keys, nobody to wait for).
// The local screen, the clock, random numbers and the environment are the host's.
class PagePlatform : public platform::Platform {
 public:
  explicit PagePlatform(platform::Platform& host) : host_(host) {}

  const terminal::HtmlScreen& Screen() const { return screen_; }

  void WriteOutput(std::string_view bytes) override { screen_.Write(bytes); }
  void FlushOutput() override { host_.FlushOutput(); }  // the local screen's bytes
  // The sysop's lines go where the host puts them (held while its terminal is in raw mode).
  void SysopLine(std::string_view line) override { host_.SysopLine(line); }

  bool HasLocalScreen() override { return host_.HasLocalScreen(); }
  void LocalWrite(std::string_view text) override { host_.LocalWrite(text); }
  void LocalSetColour(int colour) override { host_.LocalSetColour(colour); }
  void LocalClearScreen() override { host_.LocalClearScreen(); }
  void LocalMoveCursor(int row, int column) override { host_.LocalMoveCursor(row, column); }
  void LocalCursorDown() override { host_.LocalCursorDown(); }
  void LocalCursorLeft() override { host_.LocalCursorLeft(); }

  bool RemoteInputReady() override { return false; }
  int ReadRemoteKey() override { return platform::kNoKey; }
  bool RemoteInputEnded() override { return true; }
  bool RemoteInputIsFile() override { return true; }
  bool HasLocalKeyboard() override { return false; }
  bool LocalKeyPressed() override { return false; }
  int ReadLocalKey() override { return platform::kNoKey; }
  void WaitForKeys(int) override {}

  platform::DateTime Now() override { return host_.Now(); }
  int64_t MonotonicMs() override { return host_.MonotonicMs(); }
  void SeedRandom() override { host_.SeedRandom(); }
  int Random(int range) override { return host_.Random(range); }
  const std::vector<std::string>& EnvironmentBlock() override { return host_.EnvironmentBlock(); }

 private:
  platform::Platform& host_;
  terminal::HtmlScreen screen_;
};

}  // namespace

bool TakeHtmlOption(std::vector<std::string>& args) {
  const auto first = std::find_if(args.begin(), args.end(),
                                  [](const std::string& arg) { return arg.rfind("--", 0) == 0; });
  if (first == args.end() || *first != kHtmlOption) return false;
  args.erase(first);
  return true;
}

int RunAsPage(platform::Platform& host, std::vector<std::string> words, std::ostream& page,
              std::ostream& errors) {
  PagePlatform pageHost(host);
  terminal::PageLabels labels;
  int code = 0;
  {
    Run run(pageHost, std::move(words));
    std::string failure;
    code = RunProgram(run, failure);
    errors << failure;
    labels.boardName = run.settings.BoardName;
    labels.programTitle = run.screen.title;
  }
  const platform::DateTime made = host.Now();
  labels.year = made.year;
  labels.month = made.month;
  labels.day = made.day;
  labels.hour = made.hour;
  labels.minute = made.minute;
  try {
    pageHost.Screen().WritePage(page, labels);
  } catch (const std::bad_alloc&) {
    errors << platform::kOutOfMemoryLine << std::endl;
    return platform::kOutOfMemory;
  }
  page.flush();
  if (!page) {
    // A page cut short (a full disk) must not pass for a page: a cron job would publish it.
    errors << "Runtime error " << platform::kWriteFault
           << ": standard output: the page could not be "
           << "written whole" << std::endl;
    return platform::kWriteFault;
  }
  return code;
}

}  // namespace vexa::app
