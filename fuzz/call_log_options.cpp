// GT.LOG of any content through "gtlog" with the log totals, under any mix of the options and
// settings that change the pass or the list (the input's first three bytes choose them, where
// call_log_report tries fixed groups): the report never fails, hangs or overruns, nothing from
// the log reaches the caller as a control character, and the pass read in many small ranges on
// several threads gives byte for byte the report of one plain pass.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzBbs.h"
#include "app/BbsPaths.h"
#include "app/Defaults.h"
#include "bbsdata/CallerSession.h"
#include "bbsdata/UserFile.h"
#include "calllog/VisitorList.h"
#include "config/ReadSettings.h"
#include "dates/Today.h"
#include "netmail/Nodelist.h"

namespace {

using vexa::session::RunOptions;

constexpr bool RunOptions::*kOptions[] = {
    &RunOptions::lastbit,   &RunOptions::names,   &RunOptions::duration, &RunOptions::extra,
    &RunOptions::sincelast, &RunOptions::today,   &RunOptions::last24hr, &RunOptions::reverse,
    &RunOptions::lastn,     &RunOptions::nosysop, &RunOptions::nolocal,  &RunOptions::nolocsy,
    &RunOptions::nocrash,   &RunOptions::notime,  &RunOptions::USdate,   &RunOptions::sysoploc,
    &RunOptions::sysopnum,  &RunOptions::logtots, &RunOptions::whyQuery,
};

std::string Copy(const std::string& from, const std::string& name) {
  std::ifstream in(from, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  vexa::fuzz::WriteFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return bytes;
}

struct Report {
  std::string output;
  bool passwordLineSeen = false;
};

// The report, its pass in the given number of threads and smallest range.
Report ReportWith(uint32_t choice, int threads, int64_t smallestRange) {
  vexa::fuzz::FuzzRun r;
  vexa::Run& run = *r.run;
  vexa::app::SetDefaults(run);
  if (!vexa::app::LocateBbsFiles(run)) abort();
  vexa::config::ReadSettings(run.paths, run.bbs.SettingsPath, run.settings, run.settingsRead);
  vexa::app::TakeToday(run);
  r.host.output.clear();
  run.screen.output.AnsiOn = false;
  run.options.nowork = true;
  run.options.noANSI = true;  // the caller's line would turn colour on
  for (size_t i = 0; i < std::size(kOptions); ++i)
    run.options.*kOptions[i] = (choice >> i & 1) != 0;
  run.settings.LastN = static_cast<int16_t>(choice >> 19 & 31);
  vexa::calllog::CallLogReport(run, vexa::calllog::PassSplit{threads, smallestRange});
  for (char c : r.host.output) {
    if ((static_cast<unsigned char>(c) < 32 && c != '\r' && c != '\n') || c == 127) abort();
  }
  return {r.host.output, run.exitFlags.PasswordLineSeen};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const bool ready = [] {
    // The demo BBS's callers, sysop and nodelist, beside this file in the tree.
    const std::string demo = std::filesystem::path(__FILE__).parent_path().parent_path().string() +
                             "/examples/demo-bbs/";
    for (const char* name : {"USER.CTL", "SYSOP.BBS", "NODELIST.BBS", "GTUSER.BBS"}) {
      Copy(demo + name, name);
    }
    const std::string config = "LO " + vexa::fuzz::FuzzDir() + "\r\n";  // GT.LOG is here
    vexa::fuzz::WriteFile("GT.CNF", reinterpret_cast<const uint8_t*>(config.data()), config.size());
    return true;
  }();
  (void)ready;
  const uint32_t choice = data[0] | data[1] << 8 | data[2] << 16;
  const std::string settings =
      (data[2] & 0x80) != 0 ? "LogBodge = '12-05'\r\n" : "Postman = 'Postman Pat'\r\n";
  vexa::fuzz::WriteFile("VEXA.CNF", reinterpret_cast<const uint8_t*>(settings.data()),
                        settings.size());
  vexa::fuzz::WriteFile("GT.LOG", data + 3, size - 3);
  const Report plain = ReportWith(choice, 1, int64_t{1} << 40);
  const Report ranges = ReportWith(choice, 3, 1 + data[0] % 64);
  if (plain.output != ranges.output) abort();
  if (plain.passwordLineSeen != ranges.passwordLineSeen) abort();
  return 0;
}
