// The caller's bytes: colour sequences, line ends, wrapping, paging, the working indicator,
// colour-marked texts, headings, and the local echo of door mode.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CallerText.h"
#include "FakePlatform.h"
#include "app/Run.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::terminal {
namespace {

using testing::Rubout;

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

// A line end that is the 23rd of the page with "more" brings the pause prompt up in the middle
// of writing: a text, the working indicator's drawing, or its erasing. What is written after the
// prompt keeps its colour, and the indicator is known as shown or gone as it really is, so it is
// erased once and never twice.
TEST(PagePauseTest, WhatWrapsIntoThePromptGoesOnAsBefore) {
  const std::string prompt = "Please press ENTER to continue ";
  struct Case {
    const char* what;
    bool ansi = false;
    bool timer = false;  // PauseTimer: the prompt draws its own indicator while it waits
    int column = 0;
    std::function<void(vexa::Run&)> before;  // done before the page reaches its end
    std::function<void(vexa::Run&)> write;
    std::string shown;  // the bytes of `write`
    int columnAfter = 0;
  };
  const Case cases[] = {
      {.what = "a wrapped text keeps its colour after the prompt",
       .ansi = true,
       .column = 75,
       .before = nullptr,
       .write = [](vexa::Run& run) { Say(run.screen, 10, "green text"); },
       .shown =
           "\x1b[1;32m\r\n\x1b[31m" + prompt + Rubout(prompt.size()) + "\x1b[32m    green text",
       .columnAfter = 15},
      // The prompt clears the indicator before it returns; the one drawn after it on the new
      // line is still known as shown, so the next turn and the clearing erase it.
      {.what = "an indicator whose drawing wraps is erased after the prompt",
       .column = 79,
       .before = nullptr,
       .write =
           [](vexa::Run& run) {
             ShowWorking(run.screen, "GT.LOG", false);
             ShowWorking(run.screen, "GT.LOG", false);
             ClearWorking(run.screen);
           },
       .shown = "\r\n" + prompt + Rubout(prompt.size()) + "    |" + Rubout(1) + "/" + Rubout(1),
       .columnAfter = 5},
      {.what = "an indicator whose drawing wraps is erased after a prompt that drew its own",
       .timer = true,
       .column = 79,
       .before = nullptr,
       .write =
           [](vexa::Run& run) {
             ShowWorking(run.screen, "GT.LOG", false);
             ShowWorking(run.screen, "GT.LOG", false);
             ClearWorking(run.screen);
           },
       .shown = "\r\n" + prompt + "|" + Rubout(1) + Rubout(prompt.size()) + "    |" + Rubout(1) +
                "/" + Rubout(1),
       .columnAfter = 5},
      // An indicator drawn past column 80 while wrapping was off: its erasing wraps, and the
      // prompt, which clears the indicator before it returns, leaves nothing to erase twice.
      {.what = "clearing an indicator that wraps erases it once",
       .column = 84,
       .before =
           [](vexa::Run& run) {
             run.screen.output.WrapOn = false;
             ShowWorking(run.screen, "GT.LOG", false);
             run.screen.output.WrapOn = true;
           },
       .write = [](vexa::Run& run) { ClearWorking(run.screen); },
       .shown = "\r\n" + prompt + Rubout(prompt.size()) + "    " + Rubout(1),
       .columnAfter = 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::FakePlatform host;
    vexa::Run run{host, {}};
    run.screen.output.AnsiOn = c.ansi;
    run.settings.Pause = 'E';
    run.settings.PauseTimer = c.timer;
    run.settings.PauseWait = 0;
    run.screen.output.Column = c.column;
    if (c.before) c.before(run);
    run.options.more = true;
    run.screen.output.LineCount = 22;
    host.Keys("\r");
    host.output.clear();
    c.write(run);
    EXPECT_EQ(host.output, c.shown);
    EXPECT_EQ(run.screen.output.Column, c.columnAfter);
    EXPECT_EQ(run.screen.output.LineCount, 0);
    EXPECT_FALSE(run.screen.output.WorkingShown);
    EXPECT_TRUE(host.remoteKeys.empty()) << "the prompt took the caller's Enter";
  }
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
