// A MAILOUT directory whose file names (one per input line) and file contents (the input
// itself) are of any kind: "outbound" and "mailout" never fail or overrun, and nothing from the
// names, the request lines or the nodelist reaches the caller as a control character.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzBbs.h"
#include "app/BbsPaths.h"
#include "config/Settings.h"
#include "dates/Today.h"
#include "outbound/MailoutSummary.h"
#include "outbound/OutboundReport.h"

namespace {

void Check(const std::string& output) {
  for (char c : output) {
    if ((static_cast<unsigned char>(c) < 32 && c != '\r' && c != '\n') || c == 127) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = vexa::fuzz::FuzzDir();
  const std::string mailout = dir + "/drive/MAILOUT";
  std::error_code ignored;
  std::filesystem::remove_all(dir + "/drive", ignored);
  std::filesystem::create_directories(mailout);
  const std::string input(reinterpret_cast<const char*>(data), size);
  int files = 0;
  for (size_t at = 0; at < input.size() && files < 64;) {
    size_t end = input.find('\n', at);
    if (end == std::string::npos) end = input.size();
    std::string name = input.substr(at, std::min<size_t>(end - at, 64));
    at = end + 1;
    // The host cannot hold these in a name.
    std::erase(name, '/');
    std::erase(name, '\0');
    if (name.empty() || name == "." || name == "..") continue;
    std::ofstream(mailout + "/" + name, std::ios::binary) << input;
    ++files;
  }
  vexa::fuzz::WriteFile("GT.CNF", reinterpret_cast<const uint8_t*>("LO .\r\n"), 6);
  vexa::fuzz::WriteFile("NODELIST.BBS", data, size);

  for (int round = 0; round < 3; ++round) {
    vexa::fuzz::FuzzRun r({"VEXA_DRIVE_C=" + dir + "/drive"});
    vexa::Run& run = r.StartReport("Jane Caller");
    run.options.nowork = true;
    run.options.personal = round == 1;
    if (round < 2) {
      vexa::outbound::OutboundReport(run);
    } else {
      vexa::outbound::MailoutSummary(run);
    }
    Check(r.host.output);
  }
  return 0;
}
