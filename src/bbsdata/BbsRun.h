// What the BBS's data files are read and written for: the netmail state under it, the caller on
// line and the user list.
#pragma once

#include "bbsdata/CallerSession.h"
#include "bbsdata/UserFile.h"
#include "netmail/NetmailRun.h"

namespace vexa::bbsdata {

struct BbsRun : netmail::NetmailRun {
  using NetmailRun::NetmailRun;
  CallerSession caller;
  UserData users;
};

}  // namespace vexa::bbsdata
