// "verify": the caller on line must know the telephone number of their user record. A record
// without a usable number is given the one the caller types; otherwise, one call in VerifyOdds,
// the caller has VerifyTries attempts to type it, and one who fails is reported to the sysop
// and, with a DegradeLevel, given that access level.
#include <algorithm>
#include <optional>
#include <string>

#include "bbsdata/BbsRun.h"
#include "bbsdata/CallerSession.h"
#include "bbsdata/MessageWriter.h"
#include "bbsdata/SysopFile.h"
#include "bbsdata/UserFile.h"
#include "platform/IoError.h"
#include "services/FindCaller.h"
#include "services/PhoneVerify.h"
#include "terminal/Input.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::services {

namespace {

constexpr int kFiledDigitsMax = 12;
constexpr int kMostPhoneDigits = 10;  // all a user record's number field holds

// A telephone number as the caller types it: PhoneText above the prompt, at least MinPhoneLen
// digits and at most 10. A setting above 10 would refuse every number; it counts as 10.
terminal::NumberRule PhoneRule(const bbsdata::BbsRun& run) {
  return terminal::NumberRule{run.settings.PhoneText,
                              std::min<int>(run.settings.MinPhoneLen, kMostPhoneDigits),
                              kMostPhoneDigits};
}

// The digits of a stored number, in order, without spaces, dashes or anything else.
std::string FiledDigits(std::string_view phone) {
  std::string digits;
  for (char c : phone) {
    if (c >= '0' && c <= '9' && static_cast<int>(digits.size()) < kFiledDigitsMax) digits += c;
  }
  return digits;
}

struct Check {
  bbsdata::BbsRun& run;
  bool headingShown = false;

  void ShowHeading() {
    if (headingShown) return;
    headingShown = true;
    terminal::Heading(run.screen, "Verifying caller's details", true);
    terminal::NewLine(run.screen);
  }
};

void TellSysop(bbsdata::BbsRun& run, const std::string& filed, const std::string& entered,
               bool degraded) {
  const std::string& degrade = run.settings.DegradeLevel;
  bbsdata::ReadSysopName(run);
  bbsdata::MessageState message = bbsdata::PostMessage(run.bbs.SysopMessageDir, run.users.SysopName,
                                                       0, 0, "Verification failure");
  bbsdata::PostMessageLine(message,
                           run.caller.CallerName + " has failed phone number verification");
  if (degraded) {
    bbsdata::PostMessageLine(message, "and now has access level '" + degrade + "'.");
  } else if (degrade.empty()) {
    bbsdata::PostMessageLine(message, "but as you have no 'DegradeLevel' has just been warned.");
  } else {
    // The user record would not take the new level: the sysop is not told it was lowered.
    bbsdata::PostMessageLine(message,
                             "but the user record could not be changed, so has just been "
                             "warned.");
  }
  bbsdata::PostMessageLine(message, " ");
  bbsdata::PostMessageLine(message, "Number on files: " + filed);
  bbsdata::PostMessageLine(message, "Numbers just entered: " + entered);
  bbsdata::SignOffMessage(run, message);
}

// Writes the changed entry; the list takes the change only when the record did.
bool Store(bbsdata::BbsRun& run, bbsdata::UserEntry& entry, const bbsdata::UserEntry& changed) {
  if (!bbsdata::UpdateUser(run, changed)) return false;
  entry = changed;
  return true;
}

}  // namespace

void VerifyCaller(bbsdata::BbsRun& run) {
  bbsdata::ReadCallerSession(run);
  bbsdata::ReadUserFile(run);
  bbsdata::UserEntry* entry = FindCaller(run);
  if (entry == nullptr) return;

  Check check{run};
  const std::string filed = FiledDigits(entry->Phone);
  // A filed number is usable when the number reader would take it.
  const terminal::NumberRule rule = PhoneRule(run);
  const int fewest = rule.fewest;
  bbsdata::UserEntry changed = *entry;

  if (static_cast<int>(filed.size()) < fewest) {
    check.ShowHeading();
    const std::string answer =
        terminal::AskNumber(run.screen, "Please enter your phone number for my records", rule);
    // A dropped line is no answer: the record keeps what it had.
    if (run.screen.input.NoAnswer() || answer.empty()) return;
    changed.Phone = answer;  // the reader gives at most 10 digits, all the field holds
    Store(run, *entry, changed);
    return;
  }

  const int16_t odds = run.settings.VerifyOdds;
  const int draw = odds > 0 ? run.screen.platform.Random(odds) : 0;
  if (draw != 0) return;
  check.ShowHeading();

  // At least one try, whatever the setting says.
  const int tries = std::max<int>(run.settings.VerifyTries, 1);
  std::string entered;
  bool matched = false;
  for (int tried = 0; tried < tries && !matched; ++tried) {
    const std::string answer =
        terminal::AskNumber(run.screen, "Please enter your phone number for verification", rule);
    if (run.screen.input.NoAnswer()) return;  // nothing is changed or sent for a caller who is gone
    matched = answer == filed;
    if (matched) {
      terminal::Say(run.screen, 12, "Verified, thank you!");
    } else {
      terminal::Say(run.screen, 12, "That number doesn't match my files!");
      entered = text::Cut(entered.empty() ? answer : entered + ", " + answer, text::kMaxText);
    }
    terminal::NewLine(run.screen);
    terminal::NewLine(run.screen);
  }
  if (matched) return;

  bool degraded = false;
  if (!run.settings.DegradeLevel.empty()) {
    changed.AccessLevel = run.settings.DegradeLevel[0];
    degraded = Store(run, *entry, changed);
  }
  // A message the sysop's area cannot take must not cost the caller the reason for the lower
  // level: the caller is told first, and the failure then ends the run as any other does, so
  // the sysop learns of it from the run-time error line and the exit code.
  std::optional<platform::RunTimeFailure> unsent;
  try {
    TellSysop(run, filed, entered, degraded);
  } catch (const platform::RunTimeFailure& failure) {
    unsent = failure;
  }
  terminal::Say(run.screen, 14,
                "You can not supply the information requested, your access to this");
  terminal::NewLine(run.screen);
  terminal::Say(run.screen, 14,
                "system has been restricted, please (m)essage sysop to explain why");
  terminal::NewLine(run.screen);
  terminal::NewLine(run.screen);
  terminal::PausePrompt(run.screen);
  if (unsent) throw *unsent;
}

}  // namespace vexa::services
