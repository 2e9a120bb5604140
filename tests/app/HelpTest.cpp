// The help screen: fixed texts, and the colour letters each shown in its own colour.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "AppFixture.h"
#include "app/Help.h"
#include "app/HostOptions.h"
#include "app/MainFlow.h"

namespace vexa::app {
namespace {

TEST(HelpTest, ShowsTheNoticeAndTheColourLetters) {
  testing::BbsRun r;
  r.run->screen.title = kProgramTitle;
  ShowHelp(*r.run);
  const std::string& out = r.host.output;
  EXPECT_EQ(
      out.rfind("\x1b[1;36mQuendry's GT utility\x1b[0;36m #135\x1b[1;31m -\x1b[33m Help\r\n", 0),
      0u);
  EXPECT_NE(out.find("\r\n\x1b[32m    Help  has  been removed from this .EXE now as it was "
                     "starting  to  use  up\r\n"),
            std::string::npos);
  EXPECT_NE(out.find("in my opinion.\r\n\r\n"), std::string::npos);
  // Each letter in the colour of its position: b in 1 ... W in 15.
  EXPECT_NE(
      out.find("\x1b[34mb\x1b[32mg\x1b[36mc\x1b[31mr\x1b[35mm\x1b[33my\x1b[37mw"
               "\x1b[1;30mX\x1b[34mB\x1b[32mG\x1b[36mC\x1b[31mR\x1b[35mM\x1b[33mY\x1b[37mW\r\n"
               "\r\n"),
      std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 4), "\r\n\r\n");
}

TEST(HelpTest, FitsEightyColumnsWithoutWrapping) {
  testing::BbsRun r;
  r.run->screen.output.AnsiOn = false;
  r.run->screen.title = kProgramTitle;
  ShowHelp(*r.run);
  const std::string& out = r.host.output;
  size_t start = 0;
  int lines = 0;
  while (start < out.size()) {
    const size_t end = out.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(end - start, 80u) << out.substr(start, end - start);
    start = end + 2;
    ++lines;
  }
  EXPECT_EQ(lines, r.run->screen.output.LineCount);
  EXPECT_EQ(lines, 12);  // a wrapped text would have added a line
  EXPECT_NE(out.find("string: bgcrmywXBGCRMYW\r\n"), std::string::npos);
}

// "--help" as command-line programs give it: no line too wide for an 80-column terminal (the
// word lists are wrapped by the program, so a new long word shows here too), and the last line
// says where to report bugs.
TEST(HelpTest, UsageFitsEightyColumnsAndEndsWithWhereToReportBugs) {
  const std::string usage = UsageText();
  ASSERT_FALSE(usage.empty());
  EXPECT_EQ(usage.back(), '\n');
  std::istringstream lines(usage);
  std::string line;
  std::string last;
  while (std::getline(lines, line)) {
    EXPECT_LT(line.size(), 80u) << line;
    EXPECT_EQ(line.find('\t'), std::string::npos) << line;  // a tab's width is the terminal's
    last = line;
  }
  const size_t bugs = last.find("Report bugs to: <");
  ASSERT_NE(bugs, std::string::npos) << last;
  EXPECT_NE(last.find('@', bugs), std::string::npos) << last;
  EXPECT_EQ(last.back(), '>') << last;
}

}  // namespace
}  // namespace vexa::app
