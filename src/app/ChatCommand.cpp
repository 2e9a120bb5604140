// The "chat" command word: the caller's line and the user file tell the chat who is talking.
#include "app/ChatCommand.h"

#include <string>

#include "app/Run.h"
#include "bbsdata/CallerSession.h"
#include "bbsdata/SysopFile.h"
#include "bbsdata/UserFile.h"
#include "terminal/Chat.h"

namespace vexa::app {

namespace {

class RunParties : public terminal::ChatParties {
 public:
  explicit RunParties(Run& run) : run_(run) {}

  void Find() override {
    bbsdata::ReadCallerSession(run_);
    bbsdata::ReadSysopName(run_);
  }
  std::string SysopName() override { return run_.users.SysopName; }
  std::string BoardName() override { return run_.settings.BoardName; }
  std::string CallerName() override { return run_.caller.CallerName; }
  std::string CallerLocation() override {
    bbsdata::ReadUserFile(run_);
    const bbsdata::UserEntry* entry = bbsdata::FindUserByName(run_, run_.caller.CallerName);
    return entry ? entry->Location : std::string();
  }

 private:
  Run& run_;
};

}  // namespace

void Chat(Run& run) {
  RunParties parties(run);
  terminal::RunChat(run.screen, parties);
}

}  // namespace vexa::app
