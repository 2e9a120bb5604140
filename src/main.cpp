// vexa: builds the real platform, runs one program run, returns its exit code.
#include <iostream>
#include <string>
#include <vector>

#include "app/MainFlow.h"
#include "app/Run.h"
#include "platform/PosixPlatform.h"

int main(int argc, char** argv) {
  std::unique_ptr<vexa::platform::Platform> host = vexa::platform::MakePosixPlatform();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  vexa::Run run(*host, std::move(arguments));
  return vexa::app::RunProgram(run, std::cerr);
}
