// USER.CTL and SYSOP.BBS of any content: loading never fails or overruns, every entry keeps its
// limits, and each lookup finds an entry of the name or number it was asked for.
#include <cstdlib>

#include "FuzzBbs.h"
#include "app/BbsPaths.h"
#include "app/Defaults.h"
#include "bbsdata/SysopFile.h"
#include "bbsdata/UserFile.h"
#include "config/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexa::fuzz::WriteFile("GT.CNF", reinterpret_cast<const uint8_t*>("LO .\r\n"), 6);
  vexa::fuzz::WriteFile("USER.CTL", data, size);
  vexa::fuzz::WriteFile("SYSOP.BBS", data, size);
  vexa::fuzz::FuzzRun r;
  vexa::app::SetDefaults(*r.run);
  if (!vexa::app::LocateBbsFiles(*r.run)) abort();
  vexa::bbsdata::ReadUserFile(*r.run);
  vexa::bbsdata::ReadSysopName(*r.run);
  if (r.run->users.SysopName.size() > 30) abort();
  for (const vexa::bbsdata::UserEntry& entry : r.run->users.UserList()) {
    if (entry.Name.size() > 30 || entry.Location.size() > 30 || entry.Phone.size() > 10 ||
        entry.Password.size() > 20) {
      abort();
    }
    if (entry.RecordIndex < 0 || entry.RecordIndex >= static_cast<int32_t>(size / 176)) abort();
    const vexa::bbsdata::UserEntry* byName = vexa::bbsdata::FindUserByName(*r.run, entry.Name);
    const vexa::bbsdata::UserEntry* byNumber =
        vexa::bbsdata::FindUserByNumber(*r.run, entry.UserNumber);
    if (byName == nullptr || byName->Name != entry.Name) abort();
    if (byNumber == nullptr || byNumber->UserNumber != entry.UserNumber) abort();
  }
  return 0;
}
