// What the netmail reports work on: the run's common state and the nodelist.
#pragma once

#include "netmail/Nodelist.h"
#include "session/Session.h"

namespace vexa::netmail {

struct NetmailRun : session::Session {
  using Session::Session;
  NodelistData nodelist;
};

}  // namespace vexa::netmail
