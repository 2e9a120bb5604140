// "--help" and "--version" answer on standard output with exit code 0 and touch no file, with or
// without a BBS; any other "--" word is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "BbsDir.h"
#include "RunVexa.h"
#include "TempDir.h"

namespace vexa::testing {
namespace {

TEST(HostOptions, HelpAndVersionTouchNoFile) {
  struct Case {
    std::vector<std::string> args;
    std::string mustHold;
  };
  const std::vector<Case> cases = {
      {{"--help"}, "Usage: vexa"},
      {{"--version"}, "vexa 1."},
      {{"gtlog", "--help"}, "Command words:"},
  };
  for (const Case& c : cases) {
    for (bool withBbs : {false, true}) {
      TempDir bbs;
      if (withBbs) bbs.Write("GT.CNF", "LO .\r\n");
      VexaRun request;
      request.args = c.args;
      request.workDir = bbs.path();
      if (withBbs) request.env = {"GTPATH=" + bbs.path()};
      const VexaResult result = RunVexa(request);
      EXPECT_EQ(result.exitCode, 0) << c.args[0];
      EXPECT_NE(result.out.find(c.mustHold), std::string::npos) << result.out;
      EXPECT_EQ(result.err, "");
      // Nothing but the GT.CNF the test made.
      size_t entries = 0;
      for (const auto& entry : std::filesystem::directory_iterator(bbs.path())) {
        (void)entry;
        ++entries;
      }
      EXPECT_EQ(entries, withBbs ? 1u : 0u) << c.args[0];
    }
  }
}

TEST(HostOptions, HelpNamesEveryWordEnvironmentVariableAndExitCode) {
  VexaRun request;
  request.args = {"--help"};
  const std::string out = RunVexa(request).out;
  for (const char* needed :
       {"gtlog", "netlog", "door.sys", "logonOK?", "GTPATH", "VEXA_DRIVE_X", "VEXA_CONSOLE",
        "VEXA_CHARSET", "VEXA_LINE_TIMEOUT", "Exit codes", "101 write fault", "203", "--html"}) {
    EXPECT_NE(out.find(needed), std::string::npos) << needed;
  }
}

// The version line, then the copyright line of LICENSE and the licence, as command-line programs
// give them.
TEST(HostOptions, VersionGivesTheCopyrightAndLicenceOfTheLicenseFile) {
  std::ifstream licenseFile(std::string(VEXA_SOURCE_DIR) + "/LICENSE");
  std::string copyright;
  for (std::string line; std::getline(licenseFile, line);) {
    if (line.rfind("Copyright (c) ", 0) == 0) copyright = line;
  }
  ASSERT_FALSE(copyright.empty()) << "LICENSE holds no copyright line";

  VexaRun request;
  request.args = {"--version"};
  const VexaResult result = RunVexa(request);
  ASSERT_EQ(result.exitCode, 0);
  std::istringstream out(result.out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 3u) << result.out;
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("vexa [0-9]+\\.[0-9]+\\.[0-9]+"))) << lines[0];
  EXPECT_EQ(lines[1], copyright);
  EXPECT_EQ(lines[2].rfind("License MIT: ", 0), 0u) << lines[2];
}

TEST(HostOptions, AnUnknownDoubleDashWordIsRefused) {
  // A page run takes no other "--" word either: it would be dropped unseen, or run instead.
  const std::vector<std::vector<std::string>> cases = {
      {"--hlep"}, {"--html", "gtlog", "--check"}, {"--html", "--help"}};
  for (const std::vector<std::string>& args : cases) {
    BbsDir bbs;
    bbs.Write("GT.CNF", "LO .\r\n");
    const VexaResult result = bbs.Run(args);
    EXPECT_EQ(result.exitCode, 1) << args.back();
    EXPECT_NE(result.err.find(args.back()), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(bbs.Exists("VEXA.CNF"));
  }
}

}  // namespace
}  // namespace vexa::testing
