// "change": the caller gives the old password, then a new one twice; the new one is stored in
// their user record in upper case, as the BBS keeps passwords.
#include <algorithm>
#include <string>

#include "bbsdata/BbsRun.h"
#include "bbsdata/CallerSession.h"
#include "bbsdata/UserFile.h"
#include "platform/DosNames.h"
#include "services/FindCaller.h"
#include "services/PasswordChange.h"
#include "terminal/Input.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::services {

namespace {

constexpr int kPasswordMax = 20;

// A typed word as the user file holds passwords: upper case, at most 20 characters.
std::string AskPassword(bbsdata::BbsRun& run, std::string_view prompt) {
  return text::Cut(platform::UpperText(terminal::AskText(run.screen, prompt)), kPasswordMax);
}

void EndMessage(bbsdata::BbsRun& run) {
  terminal::NewLine(run.screen);
  terminal::NewLine(run.screen);
}

}  // namespace

void ChangePassword(bbsdata::BbsRun& run) {
  bbsdata::ReadCallerSession(run);
  bbsdata::ReadUserFile(run);
  bbsdata::UserEntry* entry = FindCaller(run);

  terminal::Heading(run.screen, "Change password?", true);
  terminal::NewLine(run.screen);
  if (entry == nullptr) {
    // No record to change: nothing is asked and nothing written.
    terminal::Say(run.screen, 12, "You are not in the user file - no change");
    EndMessage(run);
    return;
  }

  const std::string old =
      AskPassword(run, "Please enter your old password (or press ENTER to cancel)");
  if (run.screen.input.NoAnswer()) return;
  if (old != entry->Password) {
    terminal::Say(run.screen, 12,
                  old.empty() ? "Password change cancelled" : "Old password incorrect - no change");
    EndMessage(run);
    return;
  }

  // A least length above what a password can hold would refuse every one, and an empty
  // password would open the record to anyone: the least counts as 1 to 20.
  const int fewest = std::clamp<int>(run.settings.MinPasswordLen, 1, kPasswordMax);
  std::string fresh;
  for (;;) {
    fresh = AskPassword(run, "Please enter your NEW password");
    if (run.screen.input.NoAnswer()) return;
    if (static_cast<int>(fresh.size()) < fewest) {
      terminal::Say(run.screen, 12,
                    "That password is too short, it must be at least " + std::to_string(fewest) +
                        " characters");
      terminal::NewLine(run.screen);
      continue;
    }
    const std::string again = AskPassword(run, "Please enter your new password AGAIN");
    if (run.screen.input.NoAnswer()) return;
    if (again != fresh) {
      terminal::Say(run.screen, 13, "Sorry, I got two different passwords - please try again");
      terminal::NewLine(run.screen);
      continue;
    }
    break;
  }

  // The list keeps the old password unless the record really took the new one.
  bbsdata::UserEntry changed = *entry;
  changed.Password = fresh;
  if (!bbsdata::UpdateUser(run, changed)) {
    terminal::NewLine(run.screen);
    return;
  }
  entry->Password = fresh;
  terminal::Say(run.screen, 5, "Password change complete");
  EndMessage(run);
}

}  // namespace vexa::services
