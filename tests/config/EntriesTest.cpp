// The repeatable entries: file-ratio levels, Define expansion, Stamp selection.
#include <gtest/gtest.h>

#include "ConfigFixture.h"
#include "config/Defines.h"
#include "config/Stamps.h"

namespace vexa::config {
namespace {

using testing::ConfigRun;

// The file-ratio lines written back after reading one line, and how often it was reported.
TEST(EntriesTest, FileRatioLinesAreValidatedAndWrittenBack) {
  struct Case {
    const char* line;
    int reports;
    const char* writtenBack;  // "" when no entry is kept
  };
  const Case cases[] = {
      {"Trougher = 'Level A FileRatio 5'", 0, "Trougher = 'Level A FileRatio 5'"},
      {"Trougher = 'Level A FileRatio 5 ToLevel B'", 0,
       "Trougher = 'Level A FileRatio 5 ToLevel B'"},
      {"Uploader = 'ToLevel B ByteRatio 2 Level C FileRatio 1'", 0,
       "Uploader = 'Level C FileRatio 1 ByteRatio 2 ToLevel B'"},
      {"Trougher = 'Level Abc ByteRatio 10 Message WelcomeToTheBoard'", 0,
       "Trougher = 'Level A ByteRatio 10 Message WelcomeToThe'"},
      {"Trougher = 'Level A FileRatio 0 ByteRatio 3'", 0, "Trougher = 'Level A ByteRatio 3'"},
      {"Trougher = 'Level A FileRatio 1 FileRatio 9'", 0, "Trougher = 'Level A FileRatio 9'"},
      {"Trougher = 'Level  A   FileRatio  $A'", 0, "Trougher = 'Level A FileRatio 10'"},
      {"Uploader = 'Level A'", 1, ""},
      {"Trougher = 'Level A FileRatio'", 1, ""},
      {"Trougher = 'Level A FileRatio x'", 1, ""},
      {"Trougher = 'Level A FileRatio 99999'", 1, ""},  // does not fit: counts as 0
      {"Trougher = 'FileRatio 5'", 1, ""},
      {"Trougher = Level A FileRatio 5", 1, ""},
      {"Trougher = ''", 1, ""},
      {"Trougher = 'Level A Colour red FileRatio 2'", 1, "Trougher = 'Level A FileRatio 2'"},
      {"Trougher = 'Size 1 Level A Colour red'", 3, ""},
  };
  for (const Case& c : cases) {
    ConfigRun r;
    r.Read(std::string(c.line) + "\r\n");
    EXPECT_EQ(r.Reports(), c.reports) << c.line;
    const std::string written = r.Written();
    const size_t at = written.find("Pause = 'Random'\r\n") + 18;
    const std::string expected = *c.writtenBack ? std::string(c.writtenBack) + "\r\n" : "";
    EXPECT_EQ(written.substr(at), expected) << c.line;
  }
}

TEST(EntriesTest, FileRatioEntriesKeepTheirKindAndFlipOrder) {
  ConfigRun r;
  r.Read("Trougher = 'Level A FileRatio 1'\r\nUploader = 'Level B ByteRatio 2'\r\n");
  ASSERT_FALSE(r.run->settings.FileRatioList.empty());
  const FileRatioEntry& head = r.run->settings.FileRatioList.front();
  EXPECT_FALSE(head.IsTrougher);
  EXPECT_EQ(head.Level, 'B');
  EXPECT_EQ(head.ByteRatio, 2);
  EXPECT_EQ(head.ToLevel, '?');
  const std::string written = r.Written();
  EXPECT_NE(
      written.find("Uploader = 'Level B ByteRatio 2'\r\nTrougher = 'Level A FileRatio 1'\r\n"),
      std::string::npos);
}

Settings WithDefines(std::initializer_list<std::pair<std::string, std::string>> inFileOrder) {
  Settings settings;
  for (const auto& [name, value] : inFileOrder) settings.DefineList.push_front({name, value});
  return settings;
}

TEST(EntriesTest, DefinesExpandUntilNothingIsReplaced) {
  struct Case {
    std::string commandText;
    std::string expanded;
  };
  const Settings settings = WithDefines({{"news", "messages unread"},
                                         {"logon", "door news gtlog"},
                                         {"a", "x"},
                                         {"a", "y"},
                                         {"abcdefghijklmnop", "cut"},
                                         {"gone", ""}});
  const Case cases[] = {
      {" news gtlog", " messages unread gtlog"},
      {" logon pause", " door messages unread gtlog pause"},  // a Define using another
      {" a", " y"},                                           // the entry read last wins
      {" abcdefghijklmnopqrst", " cut"},  // a word is compared as its first 16 characters
      {" gone time", " time"},            // the next pass closes the gap
      {" time  LF", " time LF"},
      {" News", " News"},  // case counts
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.commandText;
    ExpandAllDefines(settings, text);
    EXPECT_EQ(text, c.expanded) << c.commandText;
  }
}

TEST(EntriesTest, OnePassReportsWhetherItReplacedAndCutsLongWords) {
  const Settings settings = WithDefines({{"news", "messages"}});
  std::string text = " time averyveryverylongword";
  EXPECT_FALSE(ExpandDefines(settings, text));
  EXPECT_EQ(text, " time averyveryverylon");
  text = " news";
  EXPECT_TRUE(ExpandDefines(settings, text));
  EXPECT_EQ(text, " messages");
  EXPECT_FALSE(ExpandDefines(settings, text));
}

TEST(EntriesTest, SelfReferencingDefinesStopAfterTheLastPass) {
  const Settings settings =
      WithDefines({{"loop", "loop"}, {"grow", "time grow"}, {"ping", "pong"}, {"pong", "ping"}});
  for (const char* start : {" loop", " grow", " ping"}) {
    std::string text = start;
    ExpandAllDefines(settings, text);  // returns: it must not run for ever
    EXPECT_LE(text.size(), 255u) << start;
    std::string again = text;
    EXPECT_TRUE(ExpandDefines(settings, again)) << start;  // still expandable: stopped by the limit
  }
  std::string grown = " grow";
  ExpandAllDefines(settings, grown);
  // 16 passes of " time grow": fifteen words "time" then the text " time grow".
  std::string expected;
  for (int i = 0; i < kMaxDefinePasses; ++i) expected += " time";
  EXPECT_EQ(grown, expected + " grow");
}

TEST(EntriesTest, ExpansionIsCutAt255Characters) {
  std::string sixtyWords;
  for (int i = 0; i < 60; ++i) sixtyWords += i == 0 ? "ab" : " ab";
  const Settings settings = WithDefines({{"big", sixtyWords}, {"long", std::string(40, 'z')}});
  std::string text = " big big";
  ExpandAllDefines(settings, text);
  EXPECT_EQ(text, (" " + sixtyWords + " " + sixtyWords).substr(0, 255));
  // A long word put in by one pass is cut to 16 by the next, as every word is.
  text = " long";
  ExpandAllDefines(settings, text);
  EXPECT_EQ(text, " " + std::string(16, 'z'));
}

TEST(EntriesTest, DefineAndStampLinesAreReadAndWrittenBack) {
  ConfigRun r;
  r.Read(
      "Define a = 'x'\r\n"
      "Define a = 'y'\r\n"
      "Define   " +
      std::string(20, 'n') +
      "  extra = 'long'\r\n"
      "Define = 'empty name'\r\n"
      "Define b = '" +
      std::string(300, 'v') +
      "'\r\n"
      "Stamp weekly = '" +
      std::string(90, 's') +
      "'\r\n"
      "Stamp daily = 'Daily'\r\n"
      "Definex = 'no'\r\n"
      "Stamp bad = \r\n");
  EXPECT_EQ(r.Reports(), 3);  // the line cut at 255 lost its quote; Definex; the empty value
  std::string text = " a";
  ExpandAllDefines(r.run->settings, text);
  EXPECT_EQ(text, " y");
  const std::string written = r.Written();
  const size_t at = written.find("Pause = 'Random'\r\n") + 18;
  EXPECT_EQ(written.substr(at),
            "Define  = 'empty name'\r\n"
            "Define " +
                std::string(16, 'n') +
                " = 'long'\r\n"
                "Define a = 'y'\r\n"
                "Define a = 'x'\r\n"
                "Stamp daily = 'Daily'\r\n"
                "Stamp weekly = '" +
                std::string(80, 's') + "'\r\n");
  // The next run reads the y line first, so the word then expands to x.
  ConfigRun next;
  next.Read(written);
  text = " a";
  ExpandAllDefines(next.run->settings, text);
  EXPECT_EQ(text, " x");
}

// The longest Define a line can carry survives the write-back and the next read, with a name and
// without one.
TEST(EntriesTest, LongestDefineLineSurvivesTwoRuns) {
  for (const std::string start : {"Define a='", "Define='"}) {
    const std::string line = start + std::string(255 - start.size() - 1, 'v') + "'";
    ASSERT_EQ(line.size(), 255u);
    ConfigRun first;
    first.Read(line + "\r\n");
    EXPECT_EQ(first.Reports(), 0) << start;
    const std::string written = first.Written();
    EXPECT_NE(written.find(line + "\r\n"), std::string::npos) << start;
    ConfigRun second;
    second.Read(written);
    EXPECT_EQ(second.Reports(), 0) << start << second.Plain();
    EXPECT_EQ(second.Written(), written) << start;
  }
  // A shorter one keeps the usual spaces.
  EXPECT_EQ(WriteDefine({"a", std::string(242, 'v')}),
            "Define a = '" + std::string(242, 'v') + "'\r\n");
  EXPECT_EQ(WriteDefine({"", std::string(243, 'v')}),
            "Define  = '" + std::string(243, 'v') + "'\r\n");
}

TEST(EntriesTest, DefineValuesKeep255Characters) {
  ConfigRun r;
  r.Read("Define b = '" + std::string(200, 'v') + "'\r\n");
  EXPECT_EQ(r.Reports(), 0);
  EXPECT_EQ(r.run->settings.DefineList.front().DefineValue, std::string(200, 'v'));
}

TEST(EntriesTest, StampSelectionTakesTheFirstMatchAndTheLastWordThatMatches) {
  ConfigRun r;
  r.Read("Stamp weekly = 'old'\r\nStamp daily = 'd'\r\nStamp weekly = 'new'\r\n");
  Settings& settings = r.run->settings;
  EXPECT_EQ(settings.SelectedStamp, nullptr);
  SelectStamp(settings, "nothing");
  EXPECT_EQ(settings.SelectedStamp, nullptr);
  SelectStamp(settings, "weekly");
  ASSERT_NE(settings.SelectedStamp, nullptr);
  EXPECT_EQ(settings.SelectedStamp->StampText, "new");  // read last, found first
  SelectStamp(settings, "daily");
  EXPECT_EQ(settings.SelectedStamp->StampName, "daily");
  SelectStamp(settings, "Weekly");  // case counts: the selection stays
  EXPECT_EQ(settings.SelectedStamp->StampName, "daily");
}

}  // namespace
}  // namespace vexa::config
