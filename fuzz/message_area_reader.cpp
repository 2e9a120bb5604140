// GTMDIR.BBS, MESSAGE.CTL and USER_MSG.CTL of any content, scanned with each group of options:
// the scan never fails or overruns, nothing from the files reaches the caller as a control
// character, every failure is a run-time error, and every line it appends to GT.LOG is one whole
// line.
#include <cstdlib>
#include <string>

#include "FuzzBbs.h"
#include "app/BbsPaths.h"
#include "bbsdata/AreaScan.h"
#include "config/Settings.h"
#include "dates/Today.h"
#include "platform/IoError.h"

namespace {

void ScanWith(const std::vector<bool vexa::session::RunOptions::*>& options) {
  std::remove((vexa::fuzz::FuzzDir() + "/GT.LOG").c_str());
  vexa::fuzz::FuzzRun r;
  vexa::Run& run = r.StartReport("Ann Smith");
  run.options.nowork = true;
  for (bool vexa::session::RunOptions::*option : options) run.options.*option = true;
  run.caller.CallerLevel = 'B';
  try {
    vexa::bbsdata::ScanMessageAreas(run);
  } catch (const vexa::platform::RunTimeFailure&) {
    // A directory the host cannot read as one (a file, a name holding a NUL) ends the run with
    // its run-time error, as it should; what was written until then must still be sound.
  }
  for (char c : r.host.output) {
    if (static_cast<unsigned char>(c) < 32 && c != '\r' && c != '\n') abort();
  }
  std::ifstream in(vexa::fuzz::FuzzDir() + "/GT.LOG", std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t i = 0; i < log.size(); ++i) {
    const bool lineEnd = log[i] == '\r' && i + 1 < log.size() && log[i + 1] == '\n';
    if (lineEnd) {
      ++i;
    } else if (log[i] == '\r' || log[i] == '\n') {
      abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vexa::session::RunOptions;
  const std::string dir = vexa::fuzz::FuzzDir();
  vexa::fuzz::WriteFile("GT.CNF", reinterpret_cast<const uint8_t*>("LO .\r\n"), 6);
  const std::string areas = "Z " + dir + "/ Fuzzed area\r\n";
  std::string list(reinterpret_cast<const char*>(data), size);
  list = areas + list.substr(0, 256) + "\r\n" + areas;
  vexa::fuzz::WriteFile("GTMDIR.BBS", reinterpret_cast<const uint8_t*>(list.data()), list.size());
  vexa::fuzz::WriteFile("MESSAGE.CTL", data, size);
  vexa::fuzz::WriteFile("USER_MSG.CTL", data, size);
  vexa::fuzz::WriteFile("USER.CTL", data, size);
  ScanWith({&RunOptions::unread, &RunOptions::totals, &RunOptions::activity});
  ScanWith({&RunOptions::entered, &RunOptions::members, &RunOptions::excsysop});
  ScanWith({&RunOptions::sysop, &RunOptions::acticols, &RunOptions::unread});
  return 0;
}
