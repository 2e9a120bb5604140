// "--html": which words make a page run, and a page run on the fake platform: nothing reaches
// the caller's line, no key is read, prompts do not wait, and the settings are written back.
#include "app/HtmlRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "TempDir.h"

namespace vexa::app {
namespace {

TEST(HtmlRunTest, TakesTheOptionOnlyAsTheFirstDoubleDashWord) {
  struct Case {
    std::vector<std::string> args;
    bool page;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {{"--html", "gtlog", "logtots"}, true, {"gtlog", "logtots"}},
      {{"noANSI", "--html", "gtlog"}, true, {"noANSI", "gtlog"}},
      {{"gtlog"}, false, {"gtlog"}},
      {{"--check", "--html", "gtlog"}, false, {"--check", "--html", "gtlog"}},
      {{"--htm", "gtlog"}, false, {"--htm", "gtlog"}},
      {{"--html"}, true, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    EXPECT_EQ(TakeHtmlOption(args), c.page) << c.args[0];
    EXPECT_EQ(args, c.words) << c.args[0];
  }
}

TEST(HtmlRunTest, ARunWithNobodyOnTheLineBecomesAPage) {
  testing::TempDir bbs;
  bbs.Write("GT.CNF", "LO " + bbs.path() + "\r\nSM \\MSG\r\nCM 1\r\n");
  bbs.Write("VEXA.CNF", "BoardName = 'Page Board'\r\nPauseWait = 0\r\n");
  // A remote caller in door mode: the local keyboard counts too.
  bbs.Write("GTUSER.BBS", "B Jane Caller x 2400 ANSI y 45 60 17:05\r\n");
  testing::FakePlatform host;
  host.environment = {"GTPATH=" + bbs.path()};
  // Keys wait on both keyboards: a run that read one would take it, or wait at the prompt.
  host.Keys("x\r");
  host.localKeys = {'y'};
  std::ostringstream page, errors;
  const int code = RunAsPage(host, {"door", "pause", "time", "pause", "gtlog"}, page, errors);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(errors.str(), "");
  EXPECT_EQ(host.output, "");
  EXPECT_EQ(host.remoteKeys.size(), 2u);
  EXPECT_EQ(host.localKeys.size(), 1u);
  EXPECT_EQ(host.waits, 0);
  const std::string html = page.str();
  EXPECT_NE(html.find("<title>Page Board - Quendry's GT utility - VEXA, 1995-05-21 09:07</title>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("it is now </span><span class=\"f11\">09:07"), std::string::npos) << html;
  EXPECT_EQ(html.find("Please press"), std::string::npos);
  // The missing log is on the page and, as in any run, in the sysop's lines.
  EXPECT_NE(html.find("GT.LOG doesn't exist."), std::string::npos);
  ASSERT_EQ(host.sysopLines.size(), 1u);
#ifdef _WIN32
  // A directory with a drive letter is a DOS path there, spelt with backslashes; the host's
  // spelling of it follows.
  const std::string shown = std::filesystem::path(bbs.File("GT.LOG")).make_preferred().string();
  EXPECT_EQ(host.sysopLines[0], "vexa: " + shown + " doesn't exist (" + bbs.File("GT.LOG") + ")");
#else
  EXPECT_EQ(host.sysopLines[0], "vexa: " + bbs.File("GT.LOG") + " doesn't exist");
#endif
  EXPECT_NE(bbs.Read("VEXA.CNF").find("PauseWait = 0\r\nLastN = "), std::string::npos);
}

TEST(HtmlRunTest, APageThatCannotBeWrittenIsAWriteFault) {
  testing::TempDir bbs;
  bbs.Write("GT.CNF", "LO " + bbs.path() + "\r\nSM \\MSG\r\nCM 1\r\n");
  testing::FakePlatform host;
  host.environment = {"GTPATH=" + bbs.path()};
  std::ostringstream page, errors;
  page.setstate(std::ios::badbit);  // as standard output on a full disk
  EXPECT_EQ(RunAsPage(host, {"time"}, page, errors), 101);
  EXPECT_EQ(errors.str(),
            "Runtime error 101: standard output: the page could not be written whole\n");
}

}  // namespace
}  // namespace vexa::app
