// "verify": typed numbers and what each gives, the random draw and the number of tries, the
// record rewritten byte for byte, and the message left in the sysop's area.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ServicesFixture.h"
#include "bbsdata/MessageWriter.h"
#include "dates/Today.h"
#include "platform/IoError.h"
#include "services/PhoneVerify.h"

namespace vexa::services {
namespace {

using testing::Count;
using testing::ServiceRun;
using testing::UserFields;

constexpr size_t kJohn = 2;  // John Smith's record; his number is filed as 012-345678

const std::string kVerified = "Verified, thank you!";
const std::string kMismatch = "That number doesn't match my files!";
const std::string kRestricted =
    "You can not supply the information requested, your access to this\r\n"
    "system has been restricted, please (m)essage sysop to explain why\r\n\r\n";

// The last record of the sysop's MESSAGE.CTL: number 41, with a pattern in the bytes the
// writer carries over.
std::string LastControlRecord() {
  std::string record(bbsdata::kMessageRecordSize, '\0');
  for (int i = 0; i < bbsdata::kMessageRecordSize; ++i) record[i] = static_cast<char>(0x40 + i);
  record[0] = 0;
  record[1] = 41;
  record[2] = 0;
  return record;
}

struct VerifyRun : ServiceRun {
  explicit VerifyRun(std::vector<UserFields> fileUsers = DefaultUsers(),
                     const std::string& callerName = "John Smith")
      : ServiceRun(std::move(fileUsers), callerName) {
    run.today = dates::MakeToday(host.now, false);
    run.settings.VerifyOdds = 1;
    run.settings.VerifyTries = 3;
    run.settings.MinPhoneLen = 9;
    run.options.nopause = true;
    std::filesystem::create_directories(bbs.File("MSG/GTMSGS"));
    bbs.Write("MSG/MESSAGE.CTL", LastControlRecord());
    bbs.Write("SYSOP.BBS", "The Board\r\nSomewhere\r\nSam Sysop\r\n");
  }
  bool MessageSent() const { return bbs.Read("MSG/MESSAGE.CTL") != LastControlRecord(); }
  std::string MessageText() const { return bbs.Read("MSG/GTMSGS/00042.MSG"); }
};

std::string Message(const std::string& second, const std::string& entered) {
  return "Hi Sam,\r\n \r\nJohn Smith has failed phone number verification\r\n" + second +
         "\r\n \r\nNumber on files: 012345678\r\nNumbers just entered: " + entered +
         "\r\n \r\nRegards, VEXA.\r\n";
}

TEST(VerifyCallerTest, TypedNumbersAndWhatEachGives) {
  const std::string warned = "but as you have no 'DegradeLevel' has just been warned.";
  const struct {
    const char* what;
    std::string typed;  // the line drops once these keys are read
    std::string degrade;
    int verified;
    int mismatches;
    char level;           // John's access level in the file afterwards
    std::string message;  // the text left for the sysop, empty for none
    std::string alsoShown = "";
  } cases[] = {
      {"matches", "012345678\r", "", 1, 0, 'B', ""},
      {"spaces and dashes make no difference", "01 2345-678\r", "D", 1, 0, 'B', ""},
      {"right on the second try", "111111111\r012345678\r", "D", 1, 1, 'B', ""},
      {"too short is asked again, not counted", "12345\r012345678\r", "D", 1, 0, 'B', "",
       "That number is too short!\r\n\r\n"},
      {"too long is asked again, not counted", "01234567890\r012345678\r", "D", 1, 0, 'B', "",
       "That number is too long!\r\n\r\n"},
      {"three wrong without a DegradeLevel", "111111111\r222222222\r0123456789\r", "", 0, 3, 'B',
       Message(warned, "111111111, 222222222, 0123456789")},
      {"the leading zero counts", "123456789\r0012345678\r912345678\r", "Disabled", 0, 3, 'D',
       Message("and now has access level 'Disabled'.", "123456789, 0012345678, 912345678")},
      {"line drops in the first answer", "0123", "D", 0, 0, 'B', ""},
      {"line drops before anything is typed", "", "D", 0, 0, 'B', ""},
      {"line drops in the last answer", "111111111\r222222222\r3333", "D", 0, 2, 'B', ""},
  };
  // The keys come from a caller's line that drops, or from a file of answers that runs out.
  for (const auto& c : cases)
    for (bool fromFile : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (fromFile ? ", from a file" : ", from a caller"));
      VerifyRun v;
      v.host.remoteIsFile = fromFile;
      v.run.settings.DegradeLevel = c.degrade;
      v.host.Keys(c.typed);
      VerifyCaller(v.run);

      UserFields john = v.users[kJohn];
      john.level = c.level;
      EXPECT_EQ(v.bbs.Read("USER.CTL"), v.UserFileWith(kJohn, john));
      const std::string plain = v.Plain();
      EXPECT_EQ(Count(plain, kVerified + "\r\n\r\n"), c.verified) << plain;
      EXPECT_EQ(Count(plain, kMismatch + "\r\n\r\n"), c.mismatches) << plain;
      EXPECT_EQ(v.MessageSent(), !c.message.empty());
      if (!c.message.empty()) {
        EXPECT_EQ(v.MessageText(), c.message);
        EXPECT_NE(plain.find(kRestricted), std::string::npos) << plain;
      } else {
        EXPECT_EQ(plain.find("restricted"), std::string::npos) << plain;
      }
      EXPECT_NE(plain.find(c.alsoShown), std::string::npos) << plain;
    }
}

TEST(VerifyCallerTest, TheMessageRecordGoesToTheSysopFromTheProgram) {
  VerifyRun v;
  v.host.Keys("111111111\r222222222\r333333333\r");
  VerifyCaller(v.run);
  const std::string control = v.bbs.Read("MSG/MESSAGE.CTL");
  ASSERT_EQ(control.size(), 2u * bbsdata::kMessageRecordSize);
  const std::string record = control.substr(bbsdata::kMessageRecordSize);
  auto field = [&record](size_t offset, size_t width) { return record.substr(offset, width); };
  EXPECT_EQ(field(1, 2), std::string("\x2a\0", 2));
  EXPECT_EQ(field(3, 31), testing::Field(31, "Quendry's GT utility"));
  EXPECT_EQ(field(34, 31), testing::Field(31, "Sam Sysop"));
  EXPECT_EQ(field(65, 31), testing::Field(31, "Verification failure"));
  EXPECT_EQ(field(105, 2), std::string(2, '\0'));  // destination net
  EXPECT_EQ(field(116, 2), std::string(2, '\0'));  // destination node
  EXPECT_EQ(v.MessageText(), Message("but as you have no 'DegradeLevel' has just been warned.",
                                     "111111111, 222222222, 333333333"));
}

TEST(VerifyCallerTest, TheWholeFailureByteForByteEndingInThePausePrompt) {
  VerifyRun v;
  v.run.options.nopause = false;
  v.run.settings.Pause = 'E';
  v.run.settings.PauseWait = 0;
  v.run.settings.PauseTimer = false;
  v.run.settings.VerifyTries = 2;
  v.run.settings.DegradeLevel = "D";
  v.host.Keys("1x11111111\r222-222 222\r\r");
  VerifyCaller(v.run);
  const std::string ask =
      "(The phone phone number must be a full 9 digits)\r\n"
      "Please enter your phone number for verification: ";
  const std::string prompt = "Please press ENTER to continue ";
  const std::string expected = "Quendry's GT utility #135 - Verifying caller's details\r\n\r\n" +
                               ask + "1\a11111111\r\n" + kMismatch + "\r\n\r\n" + ask +
                               "222-222 222\r\n" + kMismatch + "\r\n\r\n" + kRestricted + prompt +
                               testing::Rubout(prompt.size());
  EXPECT_EQ(v.host.output, expected);  // a caller without ANSI: no colour sequences
  EXPECT_TRUE(v.host.remoteKeys.empty());
  EXPECT_EQ(bbsdata::FindUserByName(v.run, "John Smith")->AccessLevel, 'D');
  EXPECT_EQ(v.MessageText(), Message("and now has access level 'D'.", "111111111, 222222222"));
}

// The sysop's area cannot take the message: the caller keeps the lowered level and is still told
// why, and only then does the failure end the run, so the sysop hears of it from its line and
// exit code.
TEST(VerifyCallerTest, AMessageThatCannotBeWrittenStillLowersTheLevelAndTellsTheCaller) {
  const struct {
    const char* what;
    const char* missing;  // under the area
    int code;
  } cases[] = {
      {"no control file", "MSG/MESSAGE.CTL", 2},
      {"no text directory", "MSG/GTMSGS", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VerifyRun v;
    v.run.settings.DegradeLevel = "D";
    std::filesystem::remove_all(v.bbs.File(c.missing));
    v.host.Keys("111111111\r222222222\r333333333\r");
    int code = 0;
    try {
      VerifyCaller(v.run);
    } catch (const platform::RunTimeFailure& failure) {
      code = failure.error.code;
    }
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(bbsdata::FindUserByName(v.run, "John Smith")->AccessLevel, 'D');
    EXPECT_EQ(v.bbs.Read("USER.CTL")[kJohn * 176 + 134], 'D');
    const std::string shown = v.Plain();
    ASSERT_GE(shown.size(), kRestricted.size());
    EXPECT_EQ(shown.substr(shown.size() - kRestricted.size()), kRestricted) << shown;
  }
}

TEST(VerifyCallerTest, ARecordWithoutAUsableNumberIsGivenTheTypedDigits) {
  const struct {
    std::string filed;
    std::string typed;
    std::string stored;
  } cases[] = {
      {"", "0123-456 789\r", "0123456789"},
      {"12-34 56", "12345\r987 654 321\r", "987654321"},  // 6 digits are too few to verify
      {"", "0123 4", "SAME"},                             // the line drops: nothing stored
      {"", "", "SAME"},
  };
  for (const auto& c : cases)
    for (bool fromFile : {false, true}) {
      std::vector<UserFields> users = ServiceRun::DefaultUsers();
      users[kJohn].phone = c.filed;
      VerifyRun v(users);
      v.host.remoteIsFile = fromFile;
      v.host.randomValues = {5};  // a draw that would pass over the test: none is made
      v.host.Keys(c.typed);
      VerifyCaller(v.run);
      UserFields john = users[kJohn];
      if (c.stored != "SAME") john.phone = c.stored;
      EXPECT_EQ(v.bbs.Read("USER.CTL"), v.UserFileWith(kJohn, john)) << c.typed;
      EXPECT_NE(v.Plain().find("Please enter your phone number for my records: "),
                std::string::npos);
      EXPECT_EQ(v.Plain().find(kVerified), std::string::npos);
      EXPECT_FALSE(v.MessageSent());
    }
}

// The number asked for follows the settings: PhoneText above the prompt, at least MinPhoneLen
// digits, at most ten; a MinPhoneLen above ten, which would refuse every number, asks for ten.
TEST(VerifyCallerTest, TheNumberAskedForFollowsPhoneTextAndMinPhoneLen) {
  const struct {
    int16_t fewest;
    std::string typed;
    std::string stored;
    bool tooShort;
  } cases[] = {
      {5, "12345\r", "12345", false},
      {6, "12345\r123456\r", "123456", true},
      {11, "123456789\r1234567890\r", "1234567890", true},
      {11, "12345678901\r1234567890\r", "1234567890", false},  // too long, then ten
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::vector<UserFields> users = ServiceRun::DefaultUsers();
    users[kJohn].phone = "";
    VerifyRun v(users);
    v.run.settings.MinPhoneLen = c.fewest;
    v.run.settings.PhoneText = "Area code first";
    v.host.Keys(c.typed);
    VerifyCaller(v.run);
    UserFields john = users[kJohn];
    john.phone = c.stored;
    EXPECT_EQ(v.bbs.Read("USER.CTL"), v.UserFileWith(kJohn, john));
    const std::string shown = v.Plain();
    EXPECT_NE(shown.find("(Area code first)\r\nPlease enter your phone number for my records: "),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("That number is too short!") != std::string::npos, c.tooShort) << shown;
  }
}

TEST(VerifyCallerTest, TheDrawAndTheTriesSettings) {
  const struct {
    int16_t odds;
    int16_t tries;
    std::vector<int> draws;
    bool tested;
    int asked;  // numbers asked for when all are wrong
  } cases[] = {
      {10, 3, {7}, false, 0}, {10, 3, {0}, true, 3}, {1, 3, {}, true, 3},
      {0, 3, {4}, true, 3},   {-5, 3, {4}, true, 3},  // below 1: every call is tested
      {1, 0, {}, true, 1},    {1, -2, {}, true, 1},   // below 1: one try
      {1, 5, {}, true, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.odds) + " " + std::to_string(c.tries));
    VerifyRun v;
    v.run.settings.VerifyOdds = c.odds;
    v.run.settings.VerifyTries = c.tries;
    v.host.randomValues = c.draws;
    for (int i = 0; i < 6; ++i) v.host.Keys("111111111\r");
    VerifyCaller(v.run);
    if (!c.tested) {
      EXPECT_EQ(v.host.output, "");
      EXPECT_FALSE(v.MessageSent());
      continue;
    }
    EXPECT_EQ(Count(v.Plain(), kMismatch), c.asked);
    EXPECT_TRUE(v.MessageSent());
    std::string entered = "111111111";
    for (int i = 1; i < c.asked; ++i) entered += ", 111111111";
    EXPECT_NE(v.MessageText().find("Numbers just entered: " + entered + "\r\n"), std::string::npos)
        << v.MessageText();
  }
}

TEST(VerifyCallerTest, ACallerNotInTheUserFileSeesNothingAndNothingIsWritten) {
  for (const char* name : {"Nobody Here", "john smith"}) {
    VerifyRun v(ServiceRun::DefaultUsers(), name);
    const std::string before = v.bbs.Read("USER.CTL");
    v.host.Keys("111111111\r");
    VerifyCaller(v.run);
    EXPECT_EQ(v.host.output, "");
    EXPECT_EQ(v.bbs.Read("USER.CTL"), before);
    EXPECT_FALSE(v.MessageSent());
  }
}

TEST(VerifyCallerTest, WithoutACallerLineNoRecordIsTaken) {
  // A record whose name field has no end loads with an empty name; a missing caller's line gives
  // an empty name too, and the two must not meet.
  std::vector<UserFields> users = ServiceRun::DefaultUsers();
  users[kJohn].name = std::string(40, 'J');
  VerifyRun v(users);
  std::filesystem::remove(v.bbs.File("GTUSER.BBS"));
  const std::string before = v.bbs.Read("USER.CTL");
  v.host.Keys("111111111\r111111111\r111111111\r");
  VerifyCaller(v.run);
  EXPECT_EQ(v.bbs.Read("USER.CTL"), before);
  EXPECT_FALSE(v.MessageSent());
  EXPECT_EQ(v.Plain().find("Verifying"), std::string::npos) << v.Plain();
}

TEST(VerifyCallerTest, ARefusedRecordIsNotClaimedAsChanged) {
  VerifyRun v;
  v.run.settings.DegradeLevel = "D";
  bbsdata::ReadUserFile(v.run);
  v.users[kJohn] = UserFields{
      .name = "Newcomer", .phone = "1", .password = "THEIRS", .level = 'A', .number = 99};
  const std::string changedFile = v.UserFile();
  v.bbs.Write("USER.CTL", changedFile);
  v.host.Keys("111111111\r222222222\r333333333\r");
  VerifyCaller(v.run);
  EXPECT_EQ(v.bbs.Read("USER.CTL"), changedFile);
  EXPECT_NE(v.Plain().find("Severe system error in UpdateUser\r\n"), std::string::npos);
  EXPECT_EQ(bbsdata::FindUserByName(v.run, "John Smith")->AccessLevel, 'B');
  EXPECT_EQ(v.MessageText().find("now has access level"), std::string::npos) << v.MessageText();
  EXPECT_NE(v.MessageText().find("could not be changed"), std::string::npos) << v.MessageText();
}

TEST(VerifyCallerTest, ARecordWithoutANumberKeepsTheOldOneWhenRefused) {
  std::vector<UserFields> users = ServiceRun::DefaultUsers();
  users[kJohn].phone = "";
  VerifyRun v(users);
  bbsdata::ReadUserFile(v.run);
  v.users[kJohn].number = 99;
  const std::string changedFile = v.UserFile();
  v.bbs.Write("USER.CTL", changedFile);
  v.host.Keys("0123456789\r");
  VerifyCaller(v.run);
  EXPECT_EQ(v.bbs.Read("USER.CTL"), changedFile);
  EXPECT_EQ(bbsdata::FindUserByName(v.run, "John Smith")->Phone, "");
}

}  // namespace
}  // namespace vexa::services
