// DOOR.SYS: six CR LF lines for a local and a remote caller, with and without ANSI, written
// anew each time, and a file that cannot be replaced left whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "ServicesFixture.h"
#include "platform/IoError.h"
#include "services/DoorFile.h"

namespace vexa::services {
namespace {

using testing::CallerLine;
using testing::InDirectory;
using testing::ServiceRun;

TEST(DoorFileTest, SixLinesForLocalAndRemoteCallersWithAndWithoutAnsi) {
  const struct {
    std::string speed;
    std::string ansi;
    bool noAnsiOption;
    std::string expected;
  } cases[] = {
      {"LOCAL", "ANSI", false, "John Smith\r\n0\r\nLOCAL\r\n45\r\nG\r\nA\r\n"},
      {"LOCAL", "NOANSI", false, "John Smith\r\n0\r\nLOCAL\r\n45\r\nM\r\nA\r\n"},
      {"2400", "ANSI", false, "John Smith\r\n2\r\n2400\r\n45\r\nG\r\nA\r\n"},
      {"2400", "ANSI", true, "John Smith\r\n2\r\n2400\r\n45\r\nM\r\nA\r\n"},
      {"14400", "NOANSI", false, "John Smith\r\n2\r\n14400\r\n45\r\nM\r\nA\r\n"},
  };
  for (const auto& c : cases) {
    ServiceRun s;
    s.bbs.Write("GTUSER.BBS", CallerLine("John Smith", c.speed, c.ansi));
    s.run.options.noANSI = c.noAnsiOption;
    InDirectory here(s.bbs.path());
    WriteDoorFile(s.run);
    EXPECT_EQ(s.bbs.Read("DOOR.SYS"), c.expected) << c.speed << " " << c.ansi;
    EXPECT_NE(s.Plain().find("Quendry's GT utility #135 - Preparing for door\r\n\r\n"),
              std::string::npos)
        << s.Plain();
  }
}

TEST(DoorFileTest, ControlCharactersOfTheFieldsAreWrittenAsQuestionMarks) {
  ServiceRun s;
  s.bbs.Write("GTUSER.BBS", "A Ev\x1b[2Je\x01\x7f x 96\x02 ANSI y 5 60 9:30\r\n");
  s.run.bbs.ComPort = "CO\x1bM1";
  InDirectory here(s.bbs.path());
  WriteDoorFile(s.run);
  EXPECT_EQ(s.bbs.Read("DOOR.SYS"), "Ev?[2Je??\r\nCO?M1\r\n96?\r\n5\r\nG\r\nA\r\n");
}

TEST(DoorFileTest, NegativeMinutesAndALongerComPortAreWrittenAsTheyStand) {
  ServiceRun s;
  s.bbs.Write("GTUSER.BBS", "A Sue x 9600 ANSI y -5 60 9:30\r\n");
  s.run.bbs.ComPort = "COM12";
  InDirectory here(s.bbs.path());
  WriteDoorFile(s.run);
  EXPECT_EQ(s.bbs.Read("DOOR.SYS"), "Sue\r\nCOM12\r\n9600\r\n-5\r\nG\r\nA\r\n");
}

TEST(DoorFileTest, ASecondRunLeavesOnlyItsOwnLinesAndNoTemporaryFile) {
  ServiceRun s;
  InDirectory here(s.bbs.path());
  s.bbs.Write("DOOR.SYS", std::string(500, 'x'));
  WriteDoorFile(s.run);
  ServiceRun second;
  second.bbs.Write("GTUSER.BBS", CallerLine("Ann Other", "2400", "ANSI"));
  WriteDoorFile(second.run);
  EXPECT_EQ(s.bbs.Read("DOOR.SYS"), "Ann Other\r\n2\r\n2400\r\n45\r\nG\r\nA\r\n");
  for (const auto& entry : std::filesystem::directory_iterator(s.bbs.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
  }
}

TEST(DoorFileTest, AFileThatCannotBeReplacedEndsTheRunAndStaysWhole) {
  ServiceRun s;
  InDirectory here(s.bbs.path());
  s.bbs.Write("DOOR.SYS", "old door file\r\n");
  ASSERT_EQ(chmod(s.bbs.File("DOOR.SYS").c_str(), 0444), 0);
  try {
    WriteDoorFile(s.run);
    ADD_FAILURE() << "the run went on";
  } catch (const platform::RunTimeFailure& failure) {
    EXPECT_EQ(failure.error.code, 5);
    EXPECT_EQ(failure.error.path, "DOOR.SYS");
  }
  EXPECT_EQ(s.bbs.Read("DOOR.SYS"), "old door file\r\n");
}

}  // namespace
}  // namespace vexa::services
