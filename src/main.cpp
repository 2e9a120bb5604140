// vexa: builds the real platform, runs one program run, returns its exit code.
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/HostOptions.h"
#include "app/HtmlRun.h"
#include "app/MainFlow.h"
#include "app/Run.h"
#include "platform/Host.h"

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
  // The terminal is given back before a run-time error is shown, so its line ends look right.
  host.reset();
  std::string shown = errors.str();
  // Out of memory, the line may not have fitted in the stream; the run's memory is free now.
  if (code == vexa::platform::kOutOfMemory && shown.empty()) {
    shown = std::string(vexa::platform::kOutOfMemoryLine) + "\n";
  }
  std::cerr << shown;
  return code;
}
