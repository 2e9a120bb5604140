// "change": typed answers and what each gives, the one rewritten record checked against the
// whole file before and after, the hidden typing, and the refused record.
#include <gtest/gtest.h>

#include <string>

#include "ServicesFixture.h"
#include "services/PasswordChange.h"

namespace vexa::services {
namespace {

using testing::CallerLine;
using testing::Count;
using testing::ServiceRun;
using testing::UserFields;

constexpr size_t kJohn = 2;  // John Smith's record in the default user file

const std::string kComplete = "Password change complete";
const std::string kCancelled = "Password change cancelled";
const std::string kIncorrect = "Old password incorrect - no change";
const std::string kTooShort = "That password is too short, it must be at least 5 characters";
const std::string kDifferent = "Sorry, I got two different passwords - please try again";

TEST(ChangePasswordTest, TypedAnswersAndWhatEachGives) {
  const struct {
    const char* what;
    std::string typed;   // the line drops once these keys are read
    std::string stored;  // the password in the record afterwards
    std::string said;    // the last message, empty for none
    int tooShort = 0;
    int different = 0;
  } cases[] = {
      {"matches", "secret\rnewpw1\rnewpw1\r", "NEWPW1", kComplete},
      {"old typed in upper case", "SECRET\rNewPw1\rnEWpW1\r", "NEWPW1", kComplete},
      {"cancel", "\r", "SECRET", kCancelled},
      {"wrong old password", "secrets\r", "SECRET", kIncorrect},
      {"too short, then one of the least length", "secret\rabcd\rabcde\rabcde\r", "ABCDE",
       kComplete, 1},
      {"empty new password is too short", "secret\r\rnewpw1\rnewpw1\r", "NEWPW1", kComplete, 1},
      {"two different new ones, then the same", "secret\rnewpw1\rnewpw2\rother1\rother1\r",
       "OTHER1", kComplete, 0, 1},
      {"too long: twenty characters kept",
       "secret\r" + std::string(25, 'k') + "\r" + std::string(22, 'k') + "\r", std::string(20, 'K'),
       kComplete},
      {"backspace takes a character back", "secrex\bt\rnewpw1\rnewpw1\r", "NEWPW1", kComplete},
      {"punctuation is refused", "sec-ret\rnew.pw1\rnewpw1\r", "NEWPW1", kComplete},
      {"line drops in the old password", "secr", "SECRET", ""},
      {"line drops before anything is typed", "", "SECRET", ""},
      {"line drops in the new password", "secret\rnewp", "SECRET", ""},
      {"line drops in the second new password", "secret\rnewpw1\rnewpw", "SECRET", ""},
      {"line drops after a refusal", "secret\rab\r", "SECRET", "", 1},
  };
  // The keys come from a caller's line that drops, or from a file of answers that runs out.
  for (const auto& c : cases)
    for (bool fromFile : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (fromFile ? ", from a file" : ", from a caller"));
      ServiceRun s;
      s.host.remoteIsFile = fromFile;
      const std::string before = s.bbs.Read("USER.CTL");
      s.host.Keys(c.typed);
      ChangePassword(s.run);

      UserFields john = s.users[kJohn];
      john.password = c.stored;
      EXPECT_EQ(s.bbs.Read("USER.CTL"), s.UserFileWith(kJohn, john));
      if (c.stored == "SECRET") {
        EXPECT_EQ(s.bbs.Read("USER.CTL"), before);
      }
      const std::string plain = s.Plain();
      for (const std::string& message : {kComplete, kCancelled, kIncorrect}) {
        EXPECT_EQ(Count(plain, message), message == c.said ? 1 : 0) << message << "\n" << plain;
      }
      EXPECT_EQ(Count(plain, kTooShort), c.tooShort) << plain;
      EXPECT_EQ(Count(plain, kDifferent), c.different) << plain;
      if (!c.said.empty()) {
        EXPECT_EQ(plain.substr(plain.size() - c.said.size() - 4), c.said + "\r\n\r\n");
      }
    }
}

TEST(ChangePasswordTest, TheWholeDialogByteForByteWithOnlyDotsForTheTyping) {
  ServiceRun s;
  s.host.Keys("secret\rabc\rnewpw1\rnewpw2\rnewpw1\rnewpw1\r");
  ChangePassword(s.run);
  const std::string expected =
      "Quendry's GT utility #135 - Change password?\r\n\r\n"
      "Please enter your old password (or press ENTER to cancel): ......\r\n"
      "Please enter your NEW password: ...\r\n" +
      kTooShort +
      "\r\n"
      "Please enter your NEW password: ......\r\n"
      "Please enter your new password AGAIN: ......\r\n" +
      kDifferent +
      "\r\n"
      "Please enter your NEW password: ......\r\n"
      "Please enter your new password AGAIN: ......\r\n" +
      kComplete + "\r\n\r\n";
  EXPECT_EQ(s.host.output, expected);  // a caller without ANSI: no colour sequences
  EXPECT_EQ(bbsdata::FindUserByName(s.run, "John Smith")->Password, "NEWPW1");
}

TEST(ChangePasswordTest, DoorModeShowsTheSameDotsOnTheLocalScreen) {
  ServiceRun s;
  s.bbs.Write("GTUSER.BBS", CallerLine("John Smith", "2400", "ANSI"));
  s.run.options.door = true;
  s.host.Keys("secret\rnewpw1\rnewpw1\r");
  ChangePassword(s.run);
  EXPECT_NE(s.host.output.find("cancel): \x1b[32m......\r\n"), std::string::npos) << s.host.output;
  EXPECT_NE(s.host.local.find("cancel): {2}......\r\n"), std::string::npos) << s.host.local;
  EXPECT_NE(s.host.local.find("{3}Please enter your NEW password: {2}......\r\n"),
            std::string::npos)
      << s.host.local;
  for (const std::string* screen : {&s.host.output, &s.host.local}) {
    EXPECT_EQ(screen->find("ecret"), std::string::npos);
    EXPECT_EQ(screen->find("ewpw"), std::string::npos);
    EXPECT_EQ(screen->find("EWPW"), std::string::npos);
  }
}

TEST(ChangePasswordTest, AnEmptyStoredPasswordIsMatchedByEnter) {
  std::vector<UserFields> users = ServiceRun::DefaultUsers();
  users[kJohn].password = "";
  ServiceRun s(users);
  s.host.Keys("\rnewpw1\rnewpw1\r");
  ChangePassword(s.run);
  UserFields john = users[kJohn];
  john.password = "NEWPW1";
  EXPECT_EQ(s.bbs.Read("USER.CTL"), s.UserFileWith(kJohn, john));
}

TEST(ChangePasswordTest, TheLeastLengthIsOneToTwenty) {
  const struct {
    int16_t setting;
    std::string typed;
    std::string stored;
    std::string refusal;
  } cases[] = {
      // An empty new password is never taken, whatever the setting says.
      {0, "secret\r\r\ra\ra\r", "A", "at least 1 characters"},
      {-4, "secret\r\r\ra\ra\r", "A", "at least 1 characters"},
      // A setting no password can reach asks for the longest there can be.
      {30,
       "secret\r" + std::string(19, 'q') + "\r" + std::string(20, 'q') + "\r" +
           std::string(20, 'q') + "\r",
       std::string(20, 'Q'), "at least 20 characters"},
  };
  for (const auto& c : cases) {
    ServiceRun s;
    s.run.settings.MinPasswordLen = c.setting;
    s.host.Keys(c.typed);
    ChangePassword(s.run);
    UserFields john = s.users[kJohn];
    john.password = c.stored;
    EXPECT_EQ(s.bbs.Read("USER.CTL"), s.UserFileWith(kJohn, john)) << c.setting;
    EXPECT_NE(s.Plain().find(c.refusal), std::string::npos) << s.Plain();
  }
}

TEST(ChangePasswordTest, ACallerNotInTheUserFileIsToldAndNothingIsAsked) {
  ServiceRun s(ServiceRun::DefaultUsers(), "Nobody Here");
  const std::string before = s.bbs.Read("USER.CTL");
  s.host.Keys("secret\rnewpw1\rnewpw1\r");
  ChangePassword(s.run);
  EXPECT_EQ(s.bbs.Read("USER.CTL"), before);
  EXPECT_EQ(s.Plain(),
            "Quendry's GT utility #135 - Change password?\r\n\r\n"
            "You are not in the user file - no change\r\n\r\n");
  EXPECT_EQ(s.host.remoteKeys.size(), 21u);  // not one key was read
}

TEST(ChangePasswordTest, ARecordThatNoLongerBelongsToTheCallerIsNotWritten) {
  ServiceRun s;
  bbsdata::ReadUserFile(s.run);
  // Another node gave John's record to someone else after it was loaded.
  s.users[kJohn] = UserFields{
      .name = "Newcomer", .phone = "1", .password = "THEIRS", .level = 'A', .number = 99};
  const std::string changedFile = s.UserFile();
  s.bbs.Write("USER.CTL", changedFile);
  s.host.Keys("secret\rnewpw1\rnewpw1\r");
  ChangePassword(s.run);
  EXPECT_EQ(s.bbs.Read("USER.CTL"), changedFile);
  EXPECT_NE(s.Plain().find("Severe system error in UpdateUser\r\n"), std::string::npos);
  EXPECT_EQ(s.Plain().find(kComplete), std::string::npos) << s.Plain();
  EXPECT_EQ(bbsdata::FindUserByName(s.run, "John Smith")->Password, "SECRET");
}

}  // namespace
}  // namespace vexa::services
