// GT.CNF and GTUSER.BBS of any content: the start-up readers never fail, hang or overrun, and the
// texts they keep stay within their limits.
#include <cstdlib>

#include "FuzzBbs.h"
#include "app/BbsPaths.h"
#include "app/Defaults.h"
#include "bbsdata/CallerSession.h"
#include "config/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexa::fuzz::WriteFile("GT.CNF", data, size);
  vexa::fuzz::WriteFile("GTUSER.BBS", data, size);
  vexa::fuzz::FuzzRun r;
  vexa::app::SetDefaults(*r.run);
  vexa::app::LocateBbsFiles(*r.run);
  vexa::bbsdata::ReadCallerSession(*r.run);
  const vexa::bbsdata::CallerSession& caller = r.run->caller;
  if (caller.CallerName.size() > 30 || caller.SpeedWord.size() > 6) abort();
  if (r.run->bbs.ComPort.size() > 6) abort();
  return 0;
}
