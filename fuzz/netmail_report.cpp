// GTNET.LOG of any content, with a nodelist made of the same bytes, reported under each group of
// the options that change the pass (today, 24hr, nodetail, nettots with its summary, personal):
// the report never fails or overruns, and nothing from the files reaches the caller as a
// control character.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzBbs.h"
#include "app/BbsPaths.h"
#include "config/Settings.h"
#include "dates/Today.h"
#include "netmail/NetmailReport.h"

namespace {

void ReportWith(const std::vector<bool vexa::session::RunOptions::*>& options) {
  vexa::fuzz::FuzzRun r;
  vexa::Run& run = r.StartReport("Jane Caller");
  run.options.nowork = true;
  for (bool vexa::session::RunOptions::*option : options) run.options.*option = true;
  vexa::netmail::NetmailReport(run);
  for (char c : r.host.output) {
    if (static_cast<unsigned char>(c) < 32 && c != '\r' && c != '\n') abort();
    if (c == 127) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vexa::session::RunOptions;
  vexa::fuzz::WriteFile("GT.CNF", reinterpret_cast<const uint8_t*>("LO .\r\n"), 6);
  vexa::fuzz::WriteFile("GTNET.LOG", data, size);
  vexa::fuzz::WriteFile("NODELIST.BBS", data, size);
  ReportWith({&RunOptions::nettots});
  ReportWith({&RunOptions::today, &RunOptions::nodetail, &RunOptions::nettots});
  ReportWith({&RunOptions::last24hr, &RunOptions::personal, &RunOptions::whyQuery});
  return 0;
}
