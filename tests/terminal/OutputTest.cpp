// The caller's bytes: colour sequences, line ends, wrapping, paging, the working indicator,
// colour-marked texts, headings, and the local echo of door mode.
#include <gtest/gtest.h>

#include <string>

#include "FakePlatform.h"
#include "app/Run.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::terminal {
namespace {

class OutputTest : public ::testing::Test {
 protected:
  testing::FakePlatform host;
  vexa::Run run{host, {}};
};

TEST_F(OutputTest, SendsOnlyTheChangedPartsOfAColour) {
  struct Step {
    int colour;
    const char* expected;
  };
  const Step steps[] = {
      {7, "\x1b[0;37m"},  // the first colour of a run sends both parts
      {7, ""},            // nothing when the colour is already in force
      {12, "\x1b[1;31m"},
      {12, ""},
      {4, "\x1b[0;31m"},
      {9, "\x1b[1;34m"},
      {1, "\x1b[0;34m"},
      {2, "\x1b[32m"},
      {0, "\x1b[30m"},
      {15, "\x1b[1;37m"},
  };
  for (const Step& step : steps) {
    host.output.clear();
    SetColour(run.screen, step.colour, false);
    EXPECT_EQ(host.output, step.expected) << "colour " << step.colour;
  }
}

TEST_F(OutputTest, WritesNoEscapeWithoutAnsi) {
  run.screen.output.AnsiOn = false;
  Say(run.screen, 12, "plain");
  SayCoded(run.screen, "a[b]c", 5, true);
  NewLine(run.screen);
  EXPECT_EQ(host.output, "plainabc  \r\n");
}

TEST_F(OutputTest, SayKeepsTheColumnAndWrapsWholeTexts) {
  run.screen.output.AnsiOn = false;
  run.screen.output.Column = 70;
  Say(run.screen, 7, "123456789");  // ends at column 79: stays on the line
  EXPECT_EQ(host.output, "123456789");
  EXPECT_EQ(run.screen.output.Column, 79);

  host.output.clear();
  run.screen.output.Column = 70;
  Say(run.screen, 7, "1234567890");  // would reach column 80: moves whole to the next line
  EXPECT_EQ(host.output, "\r\n    1234567890");
  EXPECT_EQ(run.screen.output.Column, 15);
  EXPECT_EQ(run.screen.output.LineCount, 1);
}

TEST_F(OutputTest, AWrappedTextKeepsItsColourAfterThePagePause) {
  // The wrap's line end is the 23rd of the page: the red pause prompt comes up inside Say, and
  // the text after it must still be sent in its own colour.
  run.options.more = true;
  run.settings.Pause = 'E';
  run.settings.PauseTimer = false;
  run.settings.PauseWait = 0;
  run.screen.output.LineCount = 22;
  run.screen.output.Column = 75;
  host.Keys("\r");
  Say(run.screen, 10, "green text");
  const std::string prompt = "Please press ENTER to continue ";
  EXPECT_EQ(host.output, "\x1b[1;32m\r\n\x1b[31m" + prompt + text::Replicate("\b \b", 31) +
                             "\x1b[32m    green text");
  EXPECT_EQ(run.screen.output.LineCount, 0);
  EXPECT_EQ(run.screen.output.Column, 15);
}

TEST_F(OutputTest, AnEightyCharacterTextAtColumnZeroEndsAnEmptyLineFirst) {
  run.screen.output.AnsiOn = false;
  const std::string text(80, 'x');
  Say(run.screen, 7, text);
  EXPECT_EQ(host.output, "\r\n    " + text);
}

TEST_F(OutputTest, NoWrapWhenWrappingIsOff) {
  run.screen.output.AnsiOn = false;
  run.screen.output.WrapOn = false;
  run.screen.output.Column = 75;
  Say(run.screen, 7, "0123456789");
  EXPECT_EQ(host.output, "0123456789");
  EXPECT_EQ(run.screen.output.Column, 85);
}

TEST_F(OutputTest, BackspacesCountBackwards) {
  EXPECT_EQ(VisibleLength(""), 0);
  EXPECT_EQ(VisibleLength("abc"), 3);
  EXPECT_EQ(VisibleLength("\b \b"), -1);
  EXPECT_EQ(VisibleLength("ab\b"), 1);
}

TEST_F(OutputTest, SayCodedSwitchesColoursAtMarkers) {
  run.screen.output.AnsiOn = false;
  run.screen.output.LocalCall = false;
  run.options.door = true;
  SayCoded(run.screen, "ab[cd]e", 10, true);
  // The local screen shows the colour of every character: a and b in 12, c and d in 14, e and the
  // five filling spaces in 12 (one colour change is sent only when the colour changes locally too).
  EXPECT_EQ(host.output, "abcde     ");
  EXPECT_EQ(host.local, "{12}a{12}b{14}c{14}d{12}e{12}     ");
}

TEST_F(OutputTest, SayCodedStopsAtTheWidthAndShowsEscapedMarkers) {
  run.screen.output.AnsiOn = false;
  struct Case {
    const char* text;
    int width;
    bool pad;
    const char* expected;
  };
  const Case cases[] = {
      {"ab[cd]e", 3, true, "abc"}, {"%[x%]", 10, false, "[x]"}, {"", 4, true, "    "},
      {"ab%", 5, true, "ab   "},   {"&m$r", 2, true, "mr"},     {"abc", 2, true, "ab"},
  };
  for (const Case& c : cases) {
    host.output.clear();
    SayCoded(run.screen, c.text, c.width, c.pad);
    EXPECT_EQ(host.output, c.expected) << c.text;
  }
}

TEST_F(OutputTest, SayCodedKeepsControlCharactersOfItsTextFromTheCaller) {
  // Marked texts are area names from the BBS's files: an escape sequence in one must not reach
  // the caller's terminal, and a backspace must not move the column back.
  run.screen.output.AnsiOn = false;
  SayCoded(run.screen, std::string("a\x1b[2J\b%\x07]z\0", 11), 10, true);
  EXPECT_EQ(host.output, "a?2J??z?  ");
  EXPECT_EQ(run.screen.output.Column, 10);
}

TEST_F(OutputTest, SayCodedColoursByteExact) {
  SayCoded(run.screen, "a[b]&c", 3, false);
  EXPECT_EQ(host.output, "\x1b[1;31ma\x1b[33mb\x1b[35mc");
}

TEST_F(OutputTest, HeadingShowsTitleReleaseAndText) {
  run.screen.title = "Quendry's GT utility";
  Heading(run.screen, "Help", true);
  EXPECT_EQ(host.output,
            "\x1b[1;36mQuendry's GT utility\x1b[0;36m #135\x1b[1;31m -\x1b[33m Help\r\n");
}

TEST_F(OutputTest, HeadingFiltersControlCharactersFromASettingsTitle) {
  run.screen.output.AnsiOn = false;
  run.screen.title = "T";
  Heading(run.screen, "Log\x1b]0;owned\x07", true);
  EXPECT_EQ(host.output, "T #135 - Log?]0;owned?\r\n");
}

TEST_F(OutputTest, SayProblemFiltersControlCharactersFromFileData) {
  run.screen.output.AnsiOn = false;
  SayProblem(run.screen, "C:\\GT\\\x1b[2JGT.CNF doesn't exist.");
  EXPECT_EQ(host.output, "C:\\GT\\?[2JGT.CNF doesn't exist.\r\n");
}

TEST_F(OutputTest, DoorModeEchoesARemoteCallerOnTheLocalScreen) {
  run.screen.output.AnsiOn = false;
  run.screen.output.LocalCall = false;
  run.options.door = true;
  Say(run.screen, 10, "hi");
  NewLine(run.screen);
  EXPECT_EQ(host.output, "hi\r\n");
  EXPECT_EQ(host.local, "{10}hi\r\n");
}

TEST_F(OutputTest, NoLocalEchoForALocalCallerOrWithoutDoor) {
  run.options.door = true;  // local caller: standard output is the screen
  Say(run.screen, 10, "a");
  run.options.door = false;  // remote caller without door
  run.screen.output.LocalCall = false;
  Say(run.screen, 11, "b");
  EXPECT_EQ(host.local, "");
  EXPECT_EQ(host.output, "\x1b[1;32ma\x1b[36mb");
}

TEST_F(OutputTest, WorkingIndicatorTurnsInPlaceAndLeavesTheColumn) {
  run.screen.output.AnsiOn = false;
  run.screen.output.Column = 10;
  for (int i = 0; i < 5; ++i) ShowWorking(run.screen, "GT.LOG", false);
  ClearWorking(run.screen);
  EXPECT_EQ(host.output, "|\b \b/\b \b-\b \b\\\b \b|\b \b");
  EXPECT_EQ(run.screen.output.Column, 10);
  EXPECT_FALSE(run.screen.output.WorkingShown);
}

TEST_F(OutputTest, WorkingIndicatorColoursFollowTheColourLetters) {
  run.settings.WorkingColour = "rgb";  // four states, three letters: the fourth step is blue
  run.screen.output.AnsiOn = true;
  run.screen.output.LocalCall = false;
  run.options.door = true;
  for (int i = 0; i < 4; ++i) ShowWorking(run.screen, "", false);
  EXPECT_EQ(host.local.substr(0, 4), "{4}|");
  EXPECT_NE(host.local.find("{2}/"), std::string::npos);
  EXPECT_NE(host.local.find("{1}-"), std::string::npos);
  EXPECT_NE(host.local.find("{1}\\"), std::string::npos);
}

TEST(WorkingIndicatorTest, ThatWrapsIntoAPagePauseIsStillErased) {
  // The spinner's wrap ends the 23rd line: the pause prompt (which clears the indicator before
  // it returns, and may draw its own) runs inside the drawing. The spinner drawn after it must
  // still be known as shown, so the next turn and the clearing erase it.
  for (bool timer : {false, true}) {
    testing::FakePlatform host;
    vexa::Run run{host, {}};
    run.screen.output.AnsiOn = false;
    run.options.more = true;
    run.settings.Pause = 'E';
    run.settings.PauseTimer = timer;
    run.settings.PauseWait = 0;
    run.screen.output.LineCount = 22;
    run.screen.output.Column = 79;
    host.Keys("\r");
    ShowWorking(run.screen, "GT.LOG", false);
    ShowWorking(run.screen, "GT.LOG", false);
    ClearWorking(run.screen);
    const std::string spinner = "    |\b \b/\b \b";  // on the new line, after the prompt
    ASSERT_GT(host.output.size(), spinner.size());
    EXPECT_EQ(host.output.substr(host.output.size() - spinner.size()), spinner) << timer;
    EXPECT_EQ(host.output.find("Please press ENTER to continue "), 2u) << timer;
    EXPECT_EQ(run.screen.output.Column, 5) << timer;
    EXPECT_FALSE(run.screen.output.WorkingShown) << timer;
  }
}

TEST(WorkingIndicatorTest, ClearingThatWrapsIntoAPagePauseErasesOnce) {
  // An indicator drawn past column 80 (wrapping was off): its erasing wraps and brings up the
  // page pause, which clears the indicator before it returns. It is erased once, not twice.
  testing::FakePlatform host;
  vexa::Run run{host, {}};
  run.screen.output.AnsiOn = false;
  run.settings.Pause = 'E';
  run.settings.PauseTimer = false;
  run.settings.PauseWait = 0;
  run.screen.output.WrapOn = false;
  run.screen.output.Column = 84;
  ShowWorking(run.screen, "GT.LOG", false);
  run.screen.output.WrapOn = true;
  run.options.more = true;
  run.screen.output.LineCount = 22;
  host.Keys("\r");
  host.output.clear();
  ClearWorking(run.screen);
  const std::string prompt = "Please press ENTER to continue ";
  EXPECT_EQ(host.output,
            "\r\n" + prompt + text::Replicate("\b \b", 31) + "    " + text::Replicate("\b \b", 1));
  EXPECT_FALSE(run.screen.output.WorkingShown);
}

TEST_F(OutputTest, WorkingIndicatorWithWhyFlashesTheText) {
  run.screen.output.AnsiOn = false;
  ShowWorking(run.screen, "GT.LOG", true);
  ShowWorking(run.screen, "USER.CTL", true);
  ClearWorking(run.screen);
  auto erase = [](int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i) bytes += "\b \b";
    return bytes;
  };
  EXPECT_EQ(host.output, "GT.LOG" + erase(6) + "USER.CTL" + erase(8));
}

TEST_F(OutputTest, NoWorkWritesNothingAndEmptyStatesEraseNothing) {
  run.options.nowork = true;
  ShowWorking(run.screen, "x", false);
  ClearWorking(run.screen);
  EXPECT_EQ(host.output, "");

  run.options.nowork = false;
  run.screen.output.AnsiOn = false;
  run.settings.WorkingStates = "";
  ShowWorking(run.screen, "x", false);
  ShowWorking(run.screen, "x", false);
  ClearWorking(run.screen);
  EXPECT_EQ(host.output, "");
}

TEST_F(OutputTest, UseAsciiLinesReplacesThePcLineCharacters) {
  EXPECT_EQ(run.screen.output.LineVertical, "\xB3");
  UseAsciiLines(run.screen);
  EXPECT_EQ(run.screen.output.LineVertical + run.screen.output.LineHorizontal +
                run.screen.output.LineCrossing + run.screen.output.LineDot,
            "|-+.");
}

}  // namespace
}  // namespace vexa::terminal

namespace vexa::terminal {
namespace {

TEST(ErasureTest, ALongIndicatorTextIsErasedWhole) {
  testing::FakePlatform host;
  vexa::Run run{host, {}};
  run.screen.output.AnsiOn = false;
  run.screen.output.WrapOn = false;
  const std::string text(100, 'w');  // more erasing than one 255-character text holds
  ShowWorking(run.screen, text, true);
  ClearWorking(run.screen);
  std::string expected = text;
  for (int i = 0; i < 100; ++i) expected += "\b \b";
  EXPECT_EQ(host.output, expected);
  EXPECT_EQ(run.screen.output.Column, 0);
}

}  // namespace
}  // namespace vexa::terminal
