// The caller's record, found by the name on the caller's line.
#include "services/FindCaller.h"
#include "bbsdata/BbsRun.h"
#include "bbsdata/UserFile.h"

namespace vexa::services {

bbsdata::UserEntry* FindCaller(bbsdata::BbsRun& run) {
  // Without a caller's line there is no name, and a record whose name field holds no end
  // loads with an empty one: that is nobody's record to change.
  if (run.caller.CallerName.empty()) return nullptr;
  return bbsdata::FindUserByName(run, run.caller.CallerName);
}

}  // namespace vexa::services
