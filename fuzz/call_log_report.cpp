// GT.LOG of any content, with a nodelist made of the same bytes, reported under groups of the
// options that shape the pass and the list: the report never fails or overruns, nothing from the
// files reaches the caller as a control character, and reading the log in many small ranges on
// several threads writes exactly what one plain pass writes.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzBbs.h"
#include "UserRecord.h"
#include "app/BbsPaths.h"
#include "calllog/VisitorList.h"
#include "config/Settings.h"
#include "dates/Today.h"

namespace {

using Option = bool vexa::session::RunOptions::*;

std::string ReportWith(const std::vector<Option>& options, int threads) {
  vexa::fuzz::FuzzRun r;
  vexa::Run& run = r.StartReport("Jane Caller");
  for (Option option : options) run.options.*option = true;
  run.settings.LastN = 3;
  const vexa::calllog::PassSplit split{threads, 16};
  vexa::calllog::CallLogReport(run, split);
  vexa::calllog::CallLogReport(run, split);
  for (char c : r.host.output) {
    if (static_cast<unsigned char>(c) < 32 && c != '\r' && c != '\n' && c != '\b') abort();
    if (c == 127) abort();
  }
  return r.host.output + (run.exitFlags.PasswordLineSeen ? "+" : "-");
}

void Compare(const std::vector<Option>& options) {
  if (ReportWith(options, 1) != ReportWith(options, 4)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vexa::session::RunOptions;
  const std::string users =
      vexa::testing::UserFile({{.name = "Sam Sysop", .location = "Here", .number = 1},
                               {.name = "Jane Caller", .location = "There", .number = 2}});
  // The log's directory named in full: "LO ." would be the current directory.
  const std::string config = "LO " + vexa::fuzz::FuzzDir() + "\r\n";
  vexa::fuzz::WriteFile("GT.CNF", reinterpret_cast<const uint8_t*>(config.data()), config.size());
  vexa::fuzz::WriteFile("USER.CTL", reinterpret_cast<const uint8_t*>(users.data()), users.size());
  vexa::fuzz::WriteFile("SYSOP.BBS", reinterpret_cast<const uint8_t*>("a\r\nb\r\nSam Sysop\r\n"),
                        17);
  vexa::fuzz::WriteFile("GT.LOG", data, size);
  vexa::fuzz::WriteFile("NODELIST.BBS", data, size);
  Compare({&RunOptions::extra, &RunOptions::names, &RunOptions::duration, &RunOptions::logtots});
  Compare({&RunOptions::lastn, &RunOptions::sysoploc, &RunOptions::sysopnum, &RunOptions::nowork});
  Compare(
      {&RunOptions::sincelast, &RunOptions::reverse, &RunOptions::extra, &RunOptions::whyQuery});
  Compare({&RunOptions::lastn, &RunOptions::reverse, &RunOptions::lastbit, &RunOptions::nosysop,
           &RunOptions::nocrash, &RunOptions::last24hr});
  return 0;
}
