// NODELIST.BBS of any content: loading never fails or overruns, every field keeps its limit, and
// each lookup by address or sysop name gives what a walk of the list from its head finds first.
#include <cstdlib>

#include "FuzzBbs.h"
#include "app/BbsPaths.h"
#include "app/Defaults.h"
#include "config/Settings.h"
#include "netmail/Nodelist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexa::fuzz::WriteFile("GT.CNF", reinterpret_cast<const uint8_t*>("LO .\r\n"), 6);
  vexa::fuzz::WriteFile("NODELIST.BBS", data, size);
  vexa::fuzz::FuzzRun r;
  vexa::Run& run = *r.run;
  vexa::app::SetDefaults(run);
  if (!vexa::app::LocateBbsFiles(run)) abort();
  run.options.nowork = true;
  vexa::netmail::LoadNodelist(run);
  if (!run.nodelist.NodelistLoaded || run.nodelist.Entries.empty()) abort();
  const auto& entries = run.nodelist.Entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    const vexa::netmail::NodelistEntry& entry = entries[i];
    if (entry.Address.size() > 7 || entry.Location.size() > 13 || entry.SystemName.size() > 21 ||
        entry.SysopName.size() > 18) {
      abort();
    }
    const vexa::netmail::NodelistEntry* byAddress = run.nodelist.ByAddress().Find(entry.Address);
    const vexa::netmail::NodelistEntry* byName =
        vexa::netmail::FindNodeByName(run, entry.SysopName);
    size_t firstAddress = 0, firstName = 0;
    while (entries[firstAddress].Address != entry.Address) ++firstAddress;
    while (entries[firstName].SysopName != entry.SysopName) ++firstName;
    if (byAddress != &entries[firstAddress] || byName != &entries[firstName]) abort();
  }
  return 0;
}
