// What the call-log reports work on: the BBS's data and the call log's own state.
#pragma once

#include "bbsdata/BbsRun.h"
#include "calllog/CallLog.h"

namespace vexa::calllog {

struct CallLogRun : bbsdata::BbsRun {
  using BbsRun::BbsRun;
  CallLogData calllog;
};

}  // namespace vexa::calllog
