// vexa: builds the real platform, runs one program run, returns its exit code.
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/MainFlow.h"
#include "app/Run.h"
#include "platform/PosixPlatform.h"

int main(int argc, char** argv) {
  std::unique_ptr<vexa::platform::Platform> host = vexa::platform::MakePosixPlatform();
  std::ostringstream errors;
  int code = 0;
  {
    vexa::Run run(*host, std::vector<std::string>(argv + 1, argv + argc));
    code = vexa::app::RunProgram(run, errors);
  }
  // The terminal is given back before a run-time error is shown, so its line ends look right.
  host.reset();
  std::cerr << errors.str();
  return code;
}
