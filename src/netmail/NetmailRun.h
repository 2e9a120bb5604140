// What the netmail reports work on: the run's common state and the nodelist.
#pragma once

#include <memory>

#include "netmail/Nodelist.h"
#include "session/Session.h"

namespace vexa::netmail {

struct NetmailRun : session::Session {
  using Session::Session;
  NodelistData nodelist;
  // What the figures read the log with (their threads, buffers and sessions), kept until the
  // run is given back: a finished run's memory is left to the process's end.
  std::shared_ptr<void> figuresWork;
};

}  // namespace vexa::netmail
