// USER.CTL and SYSOP.BBS: records decoded at their offsets, block boundaries, skipped records,
// lookups in reverse file order, the in-place update of one record, and the sysop's name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakePlatform.h"
#include "TempDir.h"
#include "UserRecord.h"
#include "app/Run.h"
#include "bbsdata/SysopFile.h"
#include "bbsdata/UserFile.h"
#include "platform/IoError.h"

namespace vexa::bbsdata {
namespace {

using testing::FakePlatform;
using testing::TempDir;
using testing::UserRecord;
using namespace testing::user_ctl;

// A run with both paths set and no files yet; a test writes what it needs. The working indicator
// is off, so the output holds only messages and can be compared with an empty string.
struct UserRun {
  TempDir bbs;
  FakePlatform host;
  Run run{host, {}};
  UserRun() {
    run.bbs.UserFilePath = bbs.File("USER.CTL");
    run.bbs.SysopFilePath = bbs.File("SYSOP.BBS");
    run.options.nowork = true;
  }
  // The pointers lead into the run's own list, in list order, and hold only while that list is
  // neither changed nor moved.
  std::vector<const UserEntry*> Entries() const {
    std::vector<const UserEntry*> entries;
    for (const UserEntry& e : run.users.UserList()) entries.push_back(&e);
    return entries;
  }
};

// The NUL is what ends a text; bytes after it are ignored, and a field filled to its last byte
// gives no text instead of a cut one.
TEST(FixedToText, TakesTheBytesBeforeTheFirstNul) {
  const struct {
    std::string field;
    std::string text;
  } cases[] = {
      {std::string("Ann\0\0\0", 6), "Ann"},
      {std::string("Ann\0junk", 8), "Ann"},
      {std::string("\0Ann", 4), ""},
      {"full field", ""},  // no NUL at all: empty
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FixedToText(c.field), c.text) << c.field;
}

// Of the five whole records the control record, the deleted one and the blank one give no entry,
// which leaves two, the later one first. RecordIndex counts places in the file, skipped records
// included, so the entries have 4 and 1.
TEST(ReadUserFile, DecodesFieldsAtTheirOffsetsInReverseFileOrder) {
  UserRun u;
  std::string file = UserRecord({.name = "SYS CTL record", .number = 1});
  file += UserRecord({.name = "Ann Able",
                      .location = "Leeds",
                      .phone = "0113555123",
                      .password = "ABCDEFGHIJKLMNOPQRST",
                      .level = 'Z',
                      .number = -2});
  file += UserRecord({.name = "Deleted", .number = 3, .status = 1});
  file += std::string(kRecordSize, '\0');  // nothing in it at all: no caller
  // The four bytes of this number all differ, so a wrong byte order would show; the -2 above does
  // the same for the sign.
  file += UserRecord({.name = std::string(31, 'N'), .number = 0x12345678});
  u.bbs.Write("USER.CTL", file + std::string(100, 'x'));  // and a trailing fragment
  ReadUserFile(u.run);

  const auto entries = u.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]->Name, "");  // 31 bytes without a NUL
  EXPECT_EQ(entries[0]->UserNumber, 0x12345678);
  EXPECT_EQ(entries[0]->RecordIndex, 4);
  const UserEntry& ann = *entries[1];
  EXPECT_EQ(ann.Name, "Ann Able");
  EXPECT_EQ(ann.Location, "Leeds");
  EXPECT_EQ(ann.Phone, "0113555123");
  EXPECT_EQ(ann.Password, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(ann.AccessLevel, 'Z');
  EXPECT_EQ(ann.UserNumber, -2);
  EXPECT_EQ(ann.RecordIndex, 1);
  EXPECT_TRUE(u.run.users.UserFileLoaded);
}

// A block holds 64 records, so 63, 64 and 65 stand on both sides of its edge. Record 10 is marked
// deleted in each file, which makes the list one shorter than the file without shifting the
// indexes after it.
TEST(ReadUserFile, ReadsWholeBlocksAndNumbersRecordsAcrossThem) {
  // Large files too: their memory is made ready ahead of the reading, and the largest has more
  // callers than room is made for at first.
  for (const int count : {63, 64, 65, 128, 130, 3000, 16500}) {
    SCOPED_TRACE(count);
    UserRun u;
    std::string file;
    for (int i = 0; i < count; ++i) {
      file +=
          UserRecord({.name = "User " + std::to_string(i), .number = 1000 + i, .status = i == 10});
    }
    u.bbs.Write("USER.CTL", file);
    ReadUserFile(u.run);
    const auto entries = u.Entries();
    ASSERT_EQ(static_cast<int>(entries.size()), count - 1);
    EXPECT_EQ(entries.front()->RecordIndex, count - 1);
    EXPECT_EQ(entries.front()->Name, "User " + std::to_string(count - 1));
    EXPECT_EQ(entries.back()->RecordIndex, 0);
    if (count > 64) {
      // Number 1064 belongs to record 64, the first of the second block. Its index would be 0 if
      // the count started anew with each block.
      const UserEntry* after = FindUserByNumber(u.run, 1064);
      ASSERT_NE(after, nullptr);
      EXPECT_EQ(after->RecordIndex, 64);
      EXPECT_EQ(after->Name, "User 64");
    }
    EXPECT_EQ(FindUserByNumber(u.run, 1010), nullptr);  // the skipped record
    // Looks up each name in turn, so an index that loses entries as it grows would be caught in
    // the larger files.
    for (int i = 0; i < count; ++i) {
      const UserEntry* found = FindUserByName(u.run, "User " + std::to_string(i));
      if (i == 10) {
        EXPECT_EQ(found, nullptr);
        continue;
      }
      ASSERT_NE(found, nullptr) << i;
      ASSERT_EQ(found->RecordIndex, i);
    }
  }
}

// Compares outputs with one another and not with fixed text: 1 and 64 records must look alike, as
// must 65 and 128, while an empty file shows nothing.
TEST(ReadUserFile, TurnsTheWorkingIndicatorOnceForEachBlock) {
  // What the caller sees while a file of so many records is read.
  auto shown = [](int count) {
    UserRun u;
    // UserRun turns the indicator off, so it is turned on again here.
    u.run.options.nowork = false;
    std::string file;
    for (int i = 0; i < count; ++i)
      file += UserRecord({.name = "U" + std::to_string(i), .number = i});
    u.bbs.Write("USER.CTL", file);
    ReadUserFile(u.run);
    EXPECT_EQ(static_cast<int>(u.Entries().size()), count);
    return u.host.output;
  };
  const std::string oneBlock = shown(1);
  const std::string twoBlocks = shown(65);
  EXPECT_FALSE(oneBlock.empty());
  EXPECT_NE(oneBlock, twoBlocks);
  // A file that ends on a block edge has no further block to show the indicator for.
  EXPECT_EQ(shown(64), oneBlock);
  EXPECT_EQ(shown(128), twoBlocks);
  EXPECT_EQ(shown(0), "");
}

// The list runs from the last record to the first, so of two equal names or numbers the later
// record is found.
TEST(ReadUserFile, LoadsOnceAndFindsTheLaterOfTwoEqualRecords) {
  UserRun u;
  u.bbs.Write("USER.CTL", UserRecord({.name = "Bob", .location = "First", .number = 7}) +
                              UserRecord({.name = "Bob", .location = "Second", .number = 7}) +
                              UserRecord({.name = "bob", .location = "Lower", .number = 8}));
  ReadUserFile(u.run);
  // Emptied so that a second read would leave no entries and fail the count below.
  u.bbs.Write("USER.CTL", "");  // a second request does not read again
  ReadUserFile(u.run);
  ASSERT_EQ(u.Entries().size(), 3u);

  ASSERT_NE(FindUserByName(u.run, "Bob"), nullptr);
  EXPECT_EQ(FindUserByName(u.run, "Bob")->Location, "Second");
  EXPECT_EQ(FindUserByNumber(u.run, 7)->Location, "Second");
  EXPECT_EQ(FindUserByName(u.run, "bob")->Location, "Lower");  // case counts
  EXPECT_EQ(FindUserByName(u.run, "BOB"), nullptr);
  EXPECT_EQ(FindUserByNumber(u.run, 9), nullptr);
}

// The lookups are checked against a plain walk through the list. Seven names and eleven numbers
// repeat over 150 records, so a wrong choice among equal entries is seen.
TEST(ReadUserFile, LookupsGiveTheFirstMatchOfTheList) {
  // Names and numbers repeat across the block edge; a deleted record and the control record
  // carry them too but are never found.
  UserRun u;
  std::string file;
  for (int i = 0; i < 150; ++i) {
    file += UserRecord({.name = "Name " + std::to_string(i % 7),
                        .location = std::to_string(i),
                        .number = i % 11,
                        .status = i == 149});
  }
  // Number 3 is given to the control record as well. It comes last in the file, so it would be the
  // first match if it were listed.
  file += UserRecord({.name = "SYS CTL", .location = "ctl", .number = 3});
  u.bbs.Write("USER.CTL", file);
  ReadUserFile(u.run);
  // Keys 7 to 11 have no such name and 11 no such number, so the result nullptr is compared too.
  for (int key = 0; key < 12; ++key) {
    SCOPED_TRACE(key);
    const UserEntry* byName = nullptr;
    const UserEntry* byNumber = nullptr;
    for (const UserEntry* e : u.Entries()) {
      // Only the first match is kept, hence the test for nullptr.
      if (byName == nullptr && e->Name == "Name " + std::to_string(key)) byName = e;
      if (byNumber == nullptr && e->UserNumber == key) byNumber = e;
    }
    // The pointers themselves are compared: another entry with the same name is not good enough.
    EXPECT_EQ(FindUserByName(u.run, "Name " + std::to_string(key)), byName);
    EXPECT_EQ(FindUserByNumber(u.run, key), byNumber);
  }
  EXPECT_EQ(FindUserByName(u.run, "Name 2")->Location, "142");  // 149 is deleted
  // 146 is the last index that leaves 3 when divided by 11, just as 142 is the last live one that
  // leaves 2 when divided by 7.
  EXPECT_EQ(FindUserByNumber(u.run, 3)->Location, "146");
}

// UserData may be moved to another run, so the lookups must work from the list where it now is and
// not from anything tied to the old object.
TEST(ReadUserFile, LookupsStillFindTheEntriesOnceTheListHasMoved) {
  UserRun u;
  u.bbs.Write("USER.CTL", UserRecord({.name = "Ann", .location = "Leeds", .number = 1}) +
                              UserRecord({.name = "Bob", .location = "York", .number = 2}));
  ReadUserFile(u.run);
  UserData moved = std::move(u.run.users);
  // Overwrites the source, so a lookup that still leaned on it would not find its entries.
  u.run.users = UserData{};  // what was there is gone
  vexa::Run other{u.host, {}};
  other.users = std::move(moved);
  ASSERT_NE(FindUserByName(other, "Bob"), nullptr);
  EXPECT_EQ(FindUserByName(other, "Bob")->Location, "York");
  EXPECT_EQ(FindUserByNumber(other, 1)->Name, "Ann");
  EXPECT_EQ(FindUserByName(other, "Cat"), nullptr);
}

// The names are 27 to 30 characters long and start with the same 27, so only a comparison to the
// end tells them apart.
TEST(ReadUserFile, LongNamesThatShareTheirStartAreTold) {
  // The index holds a name's first bytes beside it and looks at the entry for the rest.
  const std::string start(27, 'p');
  UserRun u;
  u.bbs.Write("USER.CTL", UserRecord({.name = start, .number = 1}) +
                              UserRecord({.name = start + "X", .number = 2}) +
                              UserRecord({.name = start + "XY", .number = 3}) +
                              UserRecord({.name = start + "XYZ", .number = 4}) +
                              UserRecord({.name = start + "Q", .number = 5}));
  ReadUserFile(u.run);
  // "XYZW" makes 31 characters and is cut to 30, so it finds number 4. "XQ" and "XYQ" have the
  // lengths of stored names but differ in the last character, so they find nobody.
  const struct {
    std::string name;
    int32_t number;  // 0: nobody
  } cases[] = {{start, 1},          {start + "X", 2},    {start + "XY", 3}, {start + "XYZ", 4},
               {start + "XYZW", 4}, {start + "Q", 5},    {start + "R", 0},  {start + "XQ", 0},
               {start + "XYQ", 0},  {start.substr(1), 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UserEntry* found = FindUserByName(u.run, c.name);
    EXPECT_EQ(found == nullptr ? 0 : found->UserNumber, c.number);
  }
}

// A stored name can have at most 30 characters, so a longer search text is cut to that before the
// lookup.
TEST(ReadUserFile, SearchNameIsCutToThirtyCharacters) {
  UserRun u;
  const std::string thirty(30, 'q');
  u.bbs.Write("USER.CTL", UserRecord({.name = thirty, .number = 5}));
  ReadUserFile(u.run);
  const UserEntry* found = FindUserByName(u.run, thirty + "extra");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->UserNumber, 5);
}

// A missing user file throws and ends the run, unlike a missing SYSOP.BBS, which is only reported.
TEST(ReadUserFile, MissingFileEndsTheRunWithFileNotFound) {
  UserRun u;
  try {
    ReadUserFile(u.run);
    // Reached only when nothing was thrown; without it the test would pass in that case.
    FAIL() << "no failure";
  } catch (const platform::RunTimeFailure& failure) {
    EXPECT_EQ(failure.error.code, platform::kFileNotFound);
  }
}

// The changed entry is written to its own place in the file; the records before and after it and
// its other fields must keep their bytes.
TEST(UpdateUser, RewritesOnlyLevelPhoneAndPasswordOfItsRecord) {
  UserRun u;
  const std::string first = UserRecord({.name = "First", .number = 1});
  const std::string second = UserRecord(
      {.name = "Carol", .phone = "0123456789", .password = "LONGOLDPASSWORD", .number = 2});
  const std::string third = UserRecord({.name = "Third", .number = 3});
  u.bbs.Write("USER.CTL", first + second + third);
  ReadUserFile(u.run);
  // The pointer leads to the entry in the list, so the new values are set there before UpdateUser
  // takes them to the file.
  UserEntry* carol = FindUserByName(u.run, "Carol");
  ASSERT_NE(carol, nullptr);
  carol->Phone = "555";
  carol->Password = "NEW";
  carol->AccessLevel = 'X';
  UpdateUser(u.run, *carol);

  std::string expected = second;
  // The new phone is shorter than the old one, and the field is compared at its full width, so
  // digits left over from the old number would show.
  expected.replace(kPhoneAt, kPhoneWidth, testing::Field(kPhoneWidth, "555"));
  expected.replace(kPasswordAt, kPasswordWidth, testing::Field(kPasswordWidth, "NEW"));
  expected[kLevelAt] = 'X';
  EXPECT_EQ(u.bbs.Read("USER.CTL"), first + expected + third);
  EXPECT_EQ(u.host.output, "");
}

// UpdateUser writes only what differs from the values as read. Writing the phone back from its
// empty text would wipe out the 11 digits in the file.
TEST(UpdateUser, LeavesAFieldThatDidNotChangeAsItsBytesStand) {
  UserRun u;
  // A phone that fills its 11 bytes with no NUL reads as empty; a new password must not blank it.
  const std::string record =
      UserRecord({.name = "Fay", .phone = "01234567890", .password = "OLDPASS", .number = 6});
  u.bbs.Write("USER.CTL", record);
  ReadUserFile(u.run);
  UserEntry* fay = FindUserByName(u.run, "Fay");
  ASSERT_NE(fay, nullptr);
  EXPECT_EQ(fay->Phone, "");
  fay->Password = "NEWPASS";
  EXPECT_TRUE(UpdateUser(u.run, *fay));
  std::string expected = record;
  expected.replace(kPasswordAt, kPasswordWidth, testing::Field(kPasswordWidth, "NEWPASS"));
  EXPECT_EQ(u.bbs.Read("USER.CTL"), expected);
}

// The number in the file is checked before writing. Here the place of record 4 has been taken by
// number 5, so the file stays as it is and the error is shown, without ending the run.
TEST(UpdateUser, RefusesARecordWhoseNumberChanged) {
  UserRun u;
  u.bbs.Write("USER.CTL", UserRecord({.name = "Dan", .number = 4}));
  ReadUserFile(u.run);
  UserEntry* dan = FindUserByName(u.run, "Dan");
  ASSERT_NE(dan, nullptr);
  const std::string changed = UserRecord({.name = "Eve", .number = 5});
  u.bbs.Write("USER.CTL", changed);
  dan->Password = "HACKED";
  UpdateUser(u.run, *dan);
  EXPECT_EQ(u.bbs.Read("USER.CTL"), changed);
  EXPECT_NE(u.host.output.find("Severe system error in UpdateUser\r\n"), std::string::npos);
}

// Lines may end in CR LF or LF, and the third needs no line end. A name is cut at 30 characters.
// With fewer than three lines a fixed text takes the place of the name and still counts as loaded.
TEST(ReadSysopName, TakesTheThirdLine) {
  const struct {
    std::string file;
    std::string name;
  } cases[] = {
      {"one\r\ntwo\r\nSam Sysop\r\n", "Sam Sysop"},
      {"one\ntwo\nSam Sysop", "Sam Sysop"},
      {"one\r\ntwo\r\nSam\r\nfour\r\n", "Sam"},
      {"one\r\ntwo\r\n" + std::string(35, 's') + "\r\n", std::string(30, 's')},
      {"one\r\ntwo\r\n", "Not in SYSOP.BBS"},
      {"", "Not in SYSOP.BBS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    UserRun u;
    u.bbs.Write("SYSOP.BBS", c.file);
    ReadSysopName(u.run);
    EXPECT_EQ(u.run.users.SysopName, c.name);
    EXPECT_TRUE(u.run.users.SysopNameLoaded);
    EXPECT_EQ(u.host.output, "");
  }
}

TEST(ReadSysopName, MissingFileIsReportedAndTriedAgainLater) {
  UserRun u;
  u.run.screen.output.AnsiOn = false;
  ReadSysopName(u.run);
  EXPECT_EQ(u.host.output, u.bbs.File("SYSOP.BBS") + " doesn't exist.\r\n");
  // The flag stays false after a failed read, and that is what lets the next call try again.
  EXPECT_FALSE(u.run.users.SysopNameLoaded);
  EXPECT_EQ(u.run.users.SysopName, "");

  u.bbs.Write("SYSOP.BBS", "a\r\nb\r\nLater Sysop\r\n");
  ReadSysopName(u.run);
  EXPECT_EQ(u.run.users.SysopName, "Later Sysop");
  // Changed after a good read, so that a second load would give another name.
  u.bbs.Write("SYSOP.BBS", "a\r\nb\r\nChanged\r\n");
  ReadSysopName(u.run);  // loaded once
  EXPECT_EQ(u.run.users.SysopName, "Later Sysop");
}

}  // namespace
}  // namespace vexa::bbsdata
