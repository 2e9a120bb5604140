// Finding the BBS's files from GTPATH and GT.CNF.
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "app/BbsPaths.h"

namespace vexa::app {
namespace {

using testing::BbsRun;

TEST(BbsPathsTest, BuildsEveryPathFromGtpath) {
  BbsRun r;
  r.bbs.Write("GT.CNF", "LO C:\\GT\\LOGS\r\nSM C:\\GT\\SYSMSG\r\nCM 2\r\n");
  ASSERT_TRUE(LocateBbsFiles(*r.run));
  const BbsPaths& bbs = r.run->bbs;
  const std::string dir = r.bbs.path() + "/";
  EXPECT_EQ(bbs.BbsDir, dir);
  EXPECT_EQ(bbs.SettingsPath, dir + "VEXA.CNF");
  EXPECT_EQ(bbs.UserFilePath, dir + "USER.CTL");
  EXPECT_EQ(bbs.CallerFilePath, dir + "GTUSER.BBS");
  EXPECT_EQ(bbs.CallLogPath, "C:\\GT\\LOGS\\GT.LOG");
  EXPECT_EQ(bbs.SysopMessageDir, "C:\\GT\\SYSMSG\\");
  EXPECT_EQ(bbs.ComPort, "2");
  EXPECT_EQ(r.host.output, "");
}

// Only LO decides whether the call succeeds: without it the result is false, while SM and CM may
// be missing and then stay empty. An empty LO leaves the bare GT.LOG, yet an empty SM still
// becomes a lone backslash. A directory that already ends in a backslash gets no second one, a
// repeated LO replaces the earlier one, and the port keeps six characters, so COM1234567 becomes
// COM123.
TEST(BbsPathsTest, GtCnfLineForms) {
  struct Case {
    const char* content;
    bool found;
    const char* callLog;
    const char* messageDir;
    const char* comPort;
  };
  const Case cases[] = {
      {"LO\r\n", true, "GT.LOG", "", ""},
      {"LO \r\n", true, "GT.LOG", "", ""},
      {"LO D:\\LOGS\\\r\nSM\r\nCM COM1234567\r\n", true, "D:\\LOGS\\GT.LOG", "\\", "COM123"},
      {"lo C:\\GT\r\n", false, "", "", ""},
      {"", false, "", "", ""},
      {"XX\r\nLO A\r\nLO B\r\n", true, "B\\GT.LOG", "", ""},
      {"LO A\nSM B\nCM 1\nLO C\n", true, "A\\GT.LOG", "B\\", "1"},  // stops once all three are seen
      {"LO A\rCM 3", true, "A\\GT.LOG", "", "3"},
      {"LOXC:\\GT", true, "C:\\GT\\GT.LOG", "", ""},  // the third character is not looked at
  };
  for (const Case& c : cases) {
    BbsRun r;
    r.bbs.Write("GT.CNF", c.content);
    EXPECT_EQ(LocateBbsFiles(*r.run), c.found) << c.content;
    // A failed lookup promises nothing about the paths, so the empty strings in those rows are not
    // compared.
    if (!c.found) continue;
    EXPECT_EQ(r.run->bbs.CallLogPath, c.callLog) << c.content;
    EXPECT_EQ(r.run->bbs.SysopMessageDir, c.messageDir) << c.content;
    EXPECT_EQ(r.run->bbs.ComPort, c.comPort) << c.content;
  }
}

TEST(BbsPathsTest, MissingGtCnfIsReportedWithItsPath) {
  BbsRun r;
  // With colours off the message can be compared byte for byte.
  r.run->screen.output.AnsiOn = false;
  EXPECT_FALSE(LocateBbsFiles(*r.run));
  EXPECT_EQ(r.host.output, r.bbs.path() + "/GT.CNF doesn't exist.\r\n");
}

TEST(BbsPathsTest, DosFormGtpathWithOrWithoutItsBackslash) {
  for (const char* value : {"C:\\GT", "C:\\GT\\"}) {
    testing::FakePlatform host;
    host.environment = {std::string("GTPATH=") + value};
    vexa::Run run(host, {});
    run.screen.output.AnsiOn = false;
    EXPECT_FALSE(LocateBbsFiles(run));
    EXPECT_EQ(run.bbs.ConfigPath, "C:\\GT\\GT.CNF");
    EXPECT_EQ(host.output, "C:\\GT\\GT.CNF doesn't exist.\r\n");
  }
}

TEST(BbsPathsTest, NoGtpathMeansTheBareNames) {
  testing::FakePlatform host;
  vexa::Run run(host, {});
  run.screen.output.AnsiOn = false;
  testing::TempDir empty;
  const auto previous = std::filesystem::current_path();
  // The bare names resolve against the current directory, so the test moves into an empty one
  // where no GT.CNF can be found.
  std::filesystem::current_path(empty.path());
  EXPECT_FALSE(LocateBbsFiles(run));
  // This must come before the temporary directory is removed at the end of the test. The check
  // above is an EXPECT, which carries on after a failure, so the old directory is restored either
  // way.
  std::filesystem::current_path(previous);
  EXPECT_EQ(run.bbs.SettingsPath, "VEXA.CNF");
  EXPECT_EQ(host.output, "GT.CNF doesn't exist.\r\n");
}

TEST(BbsPathsTest, LongPathsAreNotCut) {
  BbsRun r;
  const std::string deep = std::string(70, 'd');
  std::filesystem::create_directory(r.bbs.File(deep));
  // The fixture lends only its directory; the run under test needs its own host, whose GTPATH
  // names the deeper one.
  testing::FakePlatform host;
  host.environment = {"GTPATH=" + r.bbs.File(deep)};
  vexa::Run run(host, {});
  // The unnamed stream closes at the end of this statement, so the bytes are in the file before
  // the lookup reads it.
  std::ofstream(r.bbs.File(deep + "/GT.CNF")) << "LO " << std::string(80, 'L') << "\r\n";
  ASSERT_TRUE(LocateBbsFiles(run));
  EXPECT_EQ(run.bbs.SettingsPath, r.bbs.File(deep) + "/VEXA.CNF");
  EXPECT_EQ(run.bbs.CallLogPath, std::string(80, 'L') + "\\GT.LOG");
}

}  // namespace
}  // namespace vexa::app
