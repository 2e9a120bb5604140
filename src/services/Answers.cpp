// What the services share: finding the caller's record.
#include "app/Run.h"
#include "bbsdata/UserFile.h"
#include "services/Services.h"

namespace vexa::services {

bbsdata::UserEntry* FindCaller(Run& run) {
  // Without a caller's line there is no name, and a record whose name field holds no end
  // loads with an empty one: that is nobody's record to change.
  if (run.caller.CallerName.empty()) return nullptr;
  return bbsdata::FindUserByName(run, run.caller.CallerName);
}

}  // namespace vexa::services
