// vexa: builds the real platform, runs one program run, returns its exit code.
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/HostOptions.h"
#include "app/HtmlRun.h"
#include "app/MainFlow.h"
#include "app/Run.h"
#include "platform/Host.h"
#include "platform/IoError.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Answered before the terminal or any BBS file is touched.
  int hostCode = 0;
  if (vexa::app::HandleHostOption(args, std::cout, std::cerr, hostCode)) {
    return hostCode;
  }
  // "--html" makes the run a page; the words around it are the run's words.
  const bool page = vexa::app::TakeHtmlOption(args);

  std::unique_ptr<vexa::platform::Platform> host = vexa::platform::MakeHostPlatform();
  std::ostringstream errors;
  int code = 0;
  if (page) {
    code = vexa::app::RunAsPage(*host, args, std::cout, errors);
  } else {
    vexa::Run run(*host, args);
    code = vexa::app::RunProgram(run, errors);
  }
  std::string shown = errors.str();
  // Out of memory, the line may not have fitted in the stream; the run's memory is free now.
  if (code == vexa::platform::kOutOfMemory && shown.empty()) {
    shown = std::string(vexa::platform::kOutOfMemoryLine) + "\n";
  }
  // Through the host's channel for the sysop: a terminal gets the lines once it is given back,
  // so their line ends look right, and a caller's line that takes nothing more is not waited on.
  for (size_t start = 0; start < shown.size();) {
    size_t end = shown.find('\n', start);
    if (end == std::string::npos) end = shown.size();
    host->SysopLine(std::string_view(shown).substr(start, end - start));
    start = end + 1;
  }
  host.reset();
  return code;
}
