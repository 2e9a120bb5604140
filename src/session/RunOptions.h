// One flag per option word of the command line, all off at start.
#pragma once

#include <string_view>

namespace vexa::session {

// The flags are independent and nothing here reconciles them: sysop and nosysop can both be true,
// so the code that reads them decides which one counts. A default-constructed object means no
// option was given.
struct RunOptions {
  bool nosysop = false;
  bool nolocal = false;
  bool nolocsy = false;
  bool more = false;
  bool door = false;
  bool today = false;
  bool ansiQuery = false;  // "ANSI?"
  bool USdate = false;
  bool personal = false;
  bool norandom = false;
  bool sysop = false;
  bool totals = false;
  bool unread = false;
  // Separate from unread: setting one leaves the other off. The Query ending stands in for the
  // question mark, which a C++ identifier cannot hold.
  bool unreadQuery = false;  // "unread?"
  bool sysoploc = false;
  bool sysopnum = false;
  bool duration = false;
  bool notimer = false;
  bool noANSI = false;
  bool nocrash = false;
  bool notime = false;
  bool lastn = false;
  bool nopause = false;
  bool entered = false;
  bool since = false;
  bool msgcount = false;
  bool extra = false;
  bool whyQuery = false;  // "why?"
  bool reverse = false;
  bool names = false;
  // An identifier cannot begin with a digit, so the field's name differs from its word.
  bool last24hr = false;  // "24hr"
  bool logtots = false;
  bool logonOKQuery = false;  // "logonOK?"
  bool lastbit = false;
  bool nodetail = false;
  bool nettots = false;
  bool nowork = false;
  bool activity = false;
  bool excsysop = false;
  bool acticols = false;
  bool members = false;
  bool sincelast = false;
  bool msgexit = false;
  bool baudQuery = false;  // "baud?"
  bool noIBM = false;
};

}  // namespace vexa::session
