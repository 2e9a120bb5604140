// The caller's bytes: colour sequences, line ends, wrapping, paging, the working indicator,
// colour-marked texts, headings, and the local echo of door mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

namespace vexa::terminal {
namespace {

// A run set up as a case of the line tests asks: its modes, the column and page count it stands
// at, a colour in force, "more" with a pause that the key waiting answers, and nothing sent yet.
template <typename Case>
void SetUpForALine(vexa::Run& run, testing::FakePlatform& host, const Case& c, int colour) {
  run.screen.output.AnsiOn = c.ansi;
  run.screen.output.Column = static_cast<int16_t>(c.column);
  run.screen.output.WrapOn = c.wrap;
  run.screen.output.LocalCall = !c.door;
  run.options.door = c.door;
  run.options.more = true;
  run.settings.Pause = 'E';
  run.settings.PauseWait = 0;
  run.screen.output.LineCount = static_cast<int16_t>(c.lineCount);
  SetColour(run.screen, colour, true);
  host.Keys("\r");
  host.output.clear();
  host.local.clear();
}

// A line gathered by LineBuilder reaches the caller as the same pieces said one by one would:
// each case runs both ways on runs set up alike and compares the caller's bytes, the local
// screen, the column, the page count and the colours left in force.
TEST(LineBuilderTest, SendsWhatSayingEachPieceWould) {
  struct Part {
    enum Kind { kSay, kSayData, kAdd, kAddData, kNumber, kSpaces } kind;
    int colour = 0;
    std::string text;
    int64_t value = 0;
    int width = 0;
  };
  using P = Part;
  const std::vector<Part> row = {
      {P::kSayData, 12, "100/001"},  {P::kSay, 6, " \xB3"}, {P::kSay, 14, " "},
      {P::kAddData, 0, "049"},       {P::kSay, 6, " \xB3"}, {P::kSay, 10, " "},
      {P::kNumber, 0, "", 23034, 5}, {P::kSay, 6, " \xB3"}, {P::kSay, 2, ""},
      {P::kSpaces, 0, "", 0, 5},     {P::kSay, 6, " \xB3"}, {P::kSay, 9, ""},
      {P::kNumber, 0, "", -42, 5},   {P::kSay, 5, ""},      {P::kNumber, 0, "", 1234567, 5}};
  struct Case {
    const char* what;
    std::vector<Part> parts;
    bool ansi = true;
    int column = 0;
    bool wrap = true;
    bool door = false;    // door mode with a remote caller: echoed on the local screen
    int lineCount = 0;    // 22 with "more": the line end brings up the page pause
    bool endLine = true;  // SendLine, else Send
  };
  const Case cases[] = {
      {.what = "a row that fits, colours on", .parts = row},
      {.what = "a row that fits, colours off", .parts = row, .ansi = false},
      {.what = "a row sent without its line end", .parts = row, .endLine = false},
      {.what = "a row whose end is the page's last line", .parts = row, .lineCount = 22},
      {.what = "a row from a column where it wraps", .parts = row, .column = 40},
      {.what = "a wrap that is the page's last line", .parts = row, .column = 40, .lineCount = 22},
      {.what = "no wrap when wrapping is off", .parts = row, .column = 40, .wrap = false},
      {.what = "door mode echoes it locally", .parts = row, .door = true},
      {.what = "door mode without colours", .parts = row, .ansi = false, .door = true},
      {.what = "a text that ends on column 79 stays, one more wraps",
       .parts = {{P::kSay, 7, std::string(79, 'x')}, {P::kSay, 8, ""}, {P::kSay, 9, "y"}}},
      {.what = "backspaces count backwards",
       .parts = {{P::kSay, 7, std::string(78, 'x')}, {P::kSay, 3, "ab\b\b"}, {P::kSay, 4, "c"}}},
      {.what = "backspaces in a short line leave the column where they take it",
       .parts = {{P::kSay, 7, "ab\b\b"}, {P::kSay, 4, "c"}},
       .endLine = false},
      {.what = "control characters of file data become ?",
       .parts = {{P::kSayData, 11, "a\x1b[2J\bz"}, {P::kAddData, 0, "\x7f\t!"}, {P::kAdd, 0, "="}}},
      {.what = "numbers at the edges of their fields",
       .parts = {{P::kSay, 7, ""},
                 {P::kNumber, 0, "", 0, 5},
                 {P::kNumber, 0, "", 99999, 5},
                 {P::kNumber, 0, "", 100000, 5},
                 {P::kNumber, 0, "", 7, 1},
                 {P::kNumber, 0, "", 5, 9},
                 {P::kNumber, 0, "", 999999999, 9},
                 {P::kNumber, 0, "", 1000000000, 9},
                 {P::kNumber, 0, "", 0, 0},
                 {P::kNumber, 0, "", 12, -3},
                 {P::kNumber, 0, "", -1, 3},
                 {P::kNumber, 0, "", INT64_MIN, 5},
                 {P::kNumber, 0, "", INT64_MAX, 25}},
       .wrap = false},
      {.what = "a long line grows the builder",
       .parts = {{P::kSay, 7, std::string(300, 'l')}, {P::kAdd, 0, std::string(300, 'm')}},
       .wrap = false},
      {.what = "nothing at all", .parts = {}},
  };
  const auto setUp = [](vexa::Run& run, testing::FakePlatform& host, const Case& c) {
    SetUpForALine(run, host, c, 3);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::FakePlatform built;
    vexa::Run builtRun{built, {}};
    setUp(builtRun, built, c);
    LineBuilder line(builtRun.screen);
    for (const Part& part : c.parts) {
      switch (part.kind) {
        case P::kSay:
          line.Say(part.colour, part.text);
          break;
        case P::kSayData:
          line.SayData(part.colour, part.text);
          break;
        case P::kAdd:
          line.Add(part.text);
          break;
        case P::kAddData:
          line.AddData(part.text);
          break;
        case P::kNumber:
          line.AddNumber(part.value, part.width);
          break;
        case P::kSpaces:
          line.AddSpaces(part.width);
          break;
      }
    }
    c.endLine ? line.SendLine() : line.Send();

    testing::FakePlatform said;
    vexa::Run saidRun{said, {}};
    setUp(saidRun, said, c);
    std::vector<std::pair<int, std::string>> pieces;
    for (const Part& part : c.parts) {
      switch (part.kind) {
        case P::kSay:
          pieces.emplace_back(part.colour, part.text);
          break;
        case P::kSayData:
          pieces.emplace_back(part.colour, text::Printable(part.text));
          break;
        case P::kAdd:
          pieces.back().second += part.text;
          break;
        case P::kAddData:
          pieces.back().second += text::Printable(part.text);
          break;
        case P::kNumber:
          pieces.back().second +=
              text::RightAligned(part.value, static_cast<size_t>(std::max(part.width, 0)));
          break;
        case P::kSpaces:
          pieces.back().second += std::string(part.width, ' ');
          break;
      }
    }
    for (const auto& [colour, text] : pieces) Say(saidRun.screen, colour, text);
    if (c.endLine) NewLine(saidRun.screen);

    EXPECT_EQ(built.output, said.output);
    EXPECT_EQ(built.local, said.local);
    EXPECT_EQ(builtRun.screen.output.Column, saidRun.screen.output.Column);
    EXPECT_EQ(builtRun.screen.output.LineCount, saidRun.screen.output.LineCount);
    EXPECT_EQ(builtRun.screen.output.AnsiBold, saidRun.screen.output.AnsiBold);
    EXPECT_EQ(builtRun.screen.output.AnsiColour, saidRun.screen.output.AnsiColour);
    EXPECT_EQ(built.remoteKeys.size(), said.remoteKeys.size()) << "the page pause took its key";
  }
}

// Every number that fits its field is written as RightAligned writes it: each width from 1 to
// 9, every value below 100,000, and past that every value next to a power of ten or a run of
// one digit and a spread of others, each shown between neighbours so that a byte written past
// its field would show.
TEST(LineBuilderTest, NumbersThatFitTheirFieldsAreRightAligned) {
  for (int width = 1; width <= 9; ++width) {
    SCOPED_TRACE(width);
    int64_t limit = 1;
    for (int i = 0; i < width; ++i) limit *= 10;
    std::vector<int64_t> values;
    for (int64_t value = 0; value < std::min<int64_t>(limit, 100000); ++value) {
      values.push_back(value);
    }
    uint64_t spread = 12345;
    for (int i = 0; i < 5000; ++i) {
      spread = spread * 6364136223846793005ULL + 1442695040888963407ULL;
      values.push_back(static_cast<int64_t>((spread >> 20) % static_cast<uint64_t>(limit)));
    }
    for (int64_t power = 10; power <= limit; power *= 10) {
      for (int64_t near = power - 3; near <= power + 3; ++near) {
        if (near < limit) values.push_back(near);
      }
      for (int64_t digit = 1; digit <= 9; ++digit) {
        if ((power - 1) / 9 * digit < limit) values.push_back((power - 1) / 9 * digit);
      }
    }
    testing::FakePlatform host;
    vexa::Run run{host, {}};
    run.screen.output.AnsiOn = false;
    run.screen.output.WrapOn = false;
    LineBuilder line(run.screen);
    std::string expected;
    for (size_t i = 0; i < values.size(); ++i) {
      line.Say(7, "|");
      line.AddNumber(values[i], width);
      line.Add("|");
      expected += "|" + text::RightAligned(values[i], static_cast<size_t>(width)) + "|";
      if (i % 512 == 511 || i + 1 == values.size()) {
        line.Send();
        ASSERT_EQ(host.output, expected);
        host.output.clear();
        expected.clear();
      }
    }
  }
}

// The bytes themselves, for a row that fits: one write of the colour changes and texts.
TEST(LineBuilderTest, ARowThatFitsIsItsColoursAndTextsInOneWrite) {
  testing::FakePlatform host;
  vexa::Run run{host, {}};
  LineBuilder line(run.screen);
  line.SayData(12, "1/2\x1b");
  line.Say(6, " |");
  line.Say(14, " ");
  line.AddNumber(7, 3);
  line.Say(14, "");
  line.AddSpaces(2);
  line.SendLine();
  EXPECT_EQ(host.output, "\x1b[1;31m1/2?\x1b[0;33m |\x1b[1;33m   7  \r\n");
  EXPECT_EQ(run.screen.output.Column, 0);
  EXPECT_EQ(run.screen.output.LineCount, 1);
}

}  // namespace
}  // namespace vexa::terminal

namespace vexa::terminal {
namespace {

// The host as a list of what reached it, in order: the caller's bytes as they are written (it
// collects them and writes at 64 KB and on a flush, as the real hosts do), waits for keys, sysop
// lines and the local screen. A wait is answered with the key in answerOnWait, as a caller who
// sees the prompt would.
class RecordingHost : public testing::FakePlatform {
 public:
  std::vector<std::string> events;
  std::string collected;
  int answerOnWait = -1;
  int writeCalls = 0;
  void WriteOutput(std::string_view bytes) override {
    FakePlatform::WriteOutput(bytes);
    ++writeCalls;
    collected.append(bytes);
    if (collected.size() >= 65536) Write();
  }
  void FlushOutput() override {
    FakePlatform::FlushOutput();
    Write();
    events.push_back("flush");
  }
  void SysopLine(std::string_view line) override {
    FakePlatform::SysopLine(line);
    events.push_back("sysop:" + std::string(line));
  }
  void WaitForKeys(int timeoutMs) override {
    FakePlatform::WaitForKeys(timeoutMs);
    events.push_back("wait");
    if (answerOnWait >= 0) remoteKeys.push_back(answerOnWait);
  }
  void LocalWrite(std::string_view text) override {
    FakePlatform::LocalWrite(text);
    events.push_back("local:" + std::string(text) + " after " + output);
  }

 private:
  void Write() {
    if (!collected.empty()) events.push_back("out:" + collected);
    collected.clear();
  }
};

using Events = std::vector<std::string>;

class HeldOutputTest : public ::testing::Test {
 protected:
  HeldOutputTest() {
    run.screen.output.AnsiOn = false;
    HoldOutput(run.screen);
  }
  RecordingHost host;
  vexa::Run run{host, {}};
};

// What is held goes on, whole and first, before anything that could pass it.
TEST_F(HeldOutputTest, HeldBytesGoOnBeforeASysopLineAFlushAndAWait) {
  Say(run.screen, 7, "one ");
  Say(run.screen, 7, "two");
  TellSysop(run.screen, "a problem");
  EXPECT_EQ(host.output, "one two") << "handed over before the sysop line";
  Say(run.screen, 7, " three");
  EXPECT_EQ(host.output, "one two") << "held again";
  FlushOutput(run.screen);
  EXPECT_EQ(host.events, (Events{"sysop:vexa: a problem", "out:one two three", "flush"}));

  // The page pause: its prompt reaches the caller before the wait for the key.
  host.events.clear();
  run.options.more = true;
  run.settings.Pause = 'E';
  run.settings.PauseWait = 0;
  run.settings.PauseTimer = false;
  run.screen.output.LineCount = 22;
  host.answerOnWait = '\r';
  Say(run.screen, 7, "last");
  NewLine(run.screen);
  ASSERT_GE(host.events.size(), 3u);
  EXPECT_EQ(host.events[0], "out:last\r\nPlease press ENTER to continue ");
  EXPECT_EQ(host.events[1], "flush");
  EXPECT_EQ(host.events[2], "wait");
  EXPECT_EQ(run.screen.output.LineCount, 0) << "the prompt was answered";
}

// The working indicator's flush every 50 ms hands on what is held first.
TEST_F(HeldOutputTest, TheIndicatorsFlushHandsOnWhatIsHeld) {
  host.monotonicMs = 1000;
  Say(run.screen, 7, "text");
  ShowWorking(run.screen, "GT.LOG", false);
  EXPECT_EQ(host.events, (Events{"out:text|", "flush"}));
}

// Held or not, the caller's line is written in the same pieces (the host writes at 64 KB), so a
// sysop line on standard error that is the same file lands where it did.
TEST(HeldOutputPiecesTest, TheLineIsWrittenWhereItWasWithoutHolding) {
  const auto script = [](vexa::Run& run) {
    run.screen.output.AnsiOn = false;
    run.screen.output.WrapOn = false;
    const std::string kilobyte(1024, 'k');
    for (int i = 0; i < 63; ++i) Say(run.screen, 7, kilobyte);
    TellSysop(run.screen, "first");
    Say(run.screen, 7, std::string(1023, 'k'));  // 65535 bytes since the host last wrote
    Say(run.screen, 7, "k");                     // the 65536th: it writes
    for (int i = 0; i < 70; ++i) Say(run.screen, 7, kilobyte + "x");
    TellSysop(run.screen, "second");
    Say(run.screen, 7, std::string(100000, 'b'));  // one text longer than the host's buffer
    Say(run.screen, 7, "end");
    FlushOutput(run.screen);
  };
  RecordingHost plain;
  vexa::Run plainRun{plain, {}};
  script(plainRun);
  RecordingHost held;
  vexa::Run heldRun{held, {}};
  HoldOutput(heldRun.screen);
  script(heldRun);
  EXPECT_EQ(held.events, plain.events);
  // Two sysop lines, four writes (at 64 KB, twice; the long text; the flush) and the flush.
  EXPECT_EQ(plain.events.size(), 7u);
  EXPECT_LT(held.writeCalls, 10) << "handed over in large pieces, not " << plain.writeCalls;
}

// Rows gathered in a LineBuilder are written in the same pieces too: where the host writes
// within a row, it writes at the colour change or text it would have written at.
TEST(HeldOutputPiecesTest, RowsOfALineBuilderAreWrittenWhereSayingThePiecesWas) {
  const auto pieceOf = [](int row, int piece) {
    return std::string(static_cast<size_t>(1 + (row * 7 + piece * 3) % 11), 'a' + piece);
  };
  RecordingHost plain;
  vexa::Run plainRun{plain, {}};
  RecordingHost built;
  vexa::Run builtRun{built, {}};
  HoldOutput(builtRun.screen);
  LineBuilder line(builtRun.screen);
  for (int row = 0; row < 3000; ++row) {
    for (int piece = 0; piece < 6; ++piece) {
      Say(plainRun.screen, (row + piece) % 16, pieceOf(row, piece));
      line.Say((row + piece) % 16, pieceOf(row, piece));
    }
    NewLine(plainRun.screen);
    line.SendLine();
    if (row % 700 == 0) {
      TellSysop(plainRun.screen, "row " + std::to_string(row));
      TellSysop(builtRun.screen, "row " + std::to_string(row));
    }
  }
  FlushOutput(plainRun.screen);
  FlushOutput(builtRun.screen);
  EXPECT_EQ(built.events, plain.events);
  EXPECT_GT(plain.events.size(), 8u);  // several writes at 64 KB, the sysop lines, the flush
}

// Door mode with a remote caller writes the local screen at once: what is held goes first.
TEST_F(HeldOutputTest, DoorModesLocalEchoComesAfterWhatWasHeld) {
  Say(run.screen, 7, "before ");
  run.options.door = true;
  run.screen.output.LocalCall = false;
  Say(run.screen, 7, "echoed");
  EXPECT_EQ(host.events, Events{"local:echoed after before "});
  EXPECT_EQ(host.output, "before echoed");
}

}  // namespace
}  // namespace vexa::terminal

namespace vexa::terminal {
namespace {

// A row's pieces as RowTemplate takes them, and its fields' values for each row.
struct TemplatePart {
  enum Kind { kSay, kAdd, kData, kNumber } kind;
  int colour = 0;
  std::string text;
  int width = 0;
};
struct FieldValue {
  std::string text;
  int64_t value = 0;
  bool shown = true;
};

void MakeTemplate(RowTemplate& row, const std::vector<TemplatePart>& parts) {
  for (const TemplatePart& part : parts) {
    switch (part.kind) {
      case TemplatePart::kSay:
        row.Say(part.colour, part.text);
        break;
      case TemplatePart::kAdd:
        row.Add(part.text);
        break;
      case TemplatePart::kData:
        row.AddData(part.width);
        break;
      case TemplatePart::kNumber:
        row.AddNumber(part.width);
        break;
    }
  }
}

void SendTemplateRow(RowTemplate& row, const std::vector<TemplatePart>& parts,
                     const std::vector<FieldValue>& values) {
  size_t field = 0;
  for (const TemplatePart& part : parts) {
    if (part.kind == TemplatePart::kData) row.SetText(field, values[field].text);
    if (part.kind == TemplatePart::kNumber) {
      row.SetNumber(field, values[field].value, values[field].shown);
    }
    if (part.kind == TemplatePart::kData || part.kind == TemplatePart::kNumber) ++field;
  }
  row.SendLine();
}

// The same row put together piece by piece in a LineBuilder, as a report without a template
// does it.
void SendBuiltRow(LineBuilder& line, const std::vector<TemplatePart>& parts,
                  const std::vector<FieldValue>& values) {
  size_t field = 0;
  for (const TemplatePart& part : parts) {
    switch (part.kind) {
      case TemplatePart::kSay:
        line.Say(part.colour, part.text);
        break;
      case TemplatePart::kAdd:
        line.Add(part.text);
        break;
      case TemplatePart::kData: {
        const std::string& text = values[field++].text;
        line.AddData(text);
        line.AddSpaces(part.width - static_cast<int>(text.size()));
        break;
      }
      case TemplatePart::kNumber: {
        const FieldValue& value = values[field++];
        if (value.shown) {
          line.AddNumber(value.value, part.width);
        } else {
          line.AddSpaces(part.width);
        }
        break;
      }
    }
  }
  line.SendLine();
}

// A template's rows reach the caller as the same pieces in a LineBuilder do, whether the row is
// written from the template's bytes or has to go piece by piece: each case sends its rows both
// ways on runs set up alike and compares the caller's bytes, the local screen, the column, the
// page count and the colours left in force.
TEST(RowTemplateTest, SendsWhatTheSamePiecesInALineBuilderWould) {
  using P = TemplatePart;
  const std::vector<TemplatePart> summary = {
      {P::kSay, 12, ""},      {P::kData, 0, "", 0},   {P::kSay, 6, " \xB3"}, {P::kSay, 14, " "},
      {P::kData, 0, "", 0},   {P::kSay, 6, " \xB3"},  {P::kSay, 10, " "},    {P::kNumber, 0, "", 5},
      {P::kSay, 6, " \xB3"},  {P::kSay, 13, " "},     {P::kData, 0, "", 11}, {P::kSay, 6, " \xB3"},
      {P::kSay, 2, ""},       {P::kNumber, 0, "", 5}, {P::kSay, 6, " \xB3"}, {P::kSay, 9, ""},
      {P::kNumber, 0, "", 5}, {P::kAdd, 0, " |"}};
  const std::vector<FieldValue> usual = {{"100/001"},   {"049"},  {"", 23034},
                                         {"GTPOWER 1"}, {"", 31}, {"", 15251}};
  struct Case {
    const char* what;
    std::vector<TemplatePart> parts;
    std::vector<std::vector<FieldValue>> rows;
    bool ansi = true;
    int column = 0;
    bool wrap = true;
    bool door = false;  // door mode with a remote caller: echoed on the local screen
    int lineCount = 0;  // 22 with "more": the first line end brings up the page pause
    int colourBefore = 3;
    bool held = true;  // the run holds its output
  };
  const Case cases[] = {
      {.what = "rows that fit, colours on", .parts = summary, .rows = {usual, usual}},
      {.what = "rows that fit, colours off",
       .parts = summary,
       .rows = {usual, usual},
       .ansi = false},
      {.what = "the first piece's colour is in force already",
       .parts = summary,
       .rows = {usual},
       .colourBefore = 12},
      {.what = "blank numbers, short and long data, the widest numbers",
       .parts = summary,
       .rows = {{{"1/2"}, {""}, {"", 0, false}, {""}, {"", 99999}, {"", 0, false}},
                {{"20000/30000"}, {"1234"}, {"", 1}, {"ABCDEFGHIJKLM"}, {"", 0}, {"", 10}}},
       .wrap = false},
      {.what = "a number too wide for its field goes whole",
       .parts = summary,
       .rows = {{{"1/1"}, {"049"}, {"", 100000}, {"X"}, {"", -1}, {"", 5}}, usual},
       .wrap = false},
      {.what = "control characters of the data become ?",
       .parts = summary,
       .rows = {{{"1\x1b[2J"}, {"\b\x7f"}, {"", 7}, {"a\tb\r\n"}, {"", 8}, {"", 9}}}},
      {.what = "a row whose end is the page's last line",
       .parts = summary,
       .rows = {usual, usual},
       .lineCount = 22},
      {.what = "a row from a column where it wraps",
       .parts = summary,
       .rows = {usual, usual},
       .column = 40},
      {.what = "no wrap when wrapping is off",
       .parts = summary,
       .rows = {usual},
       .column = 40,
       .wrap = false},
      {.what = "a row that ends on column 79 stays; the same one column on wraps",
       .parts = {{P::kSay, 7, std::string(70, 'x')}, {P::kData, 0, "", 0}},
       .rows = {{{"123456789"}}, {{"123456789"}}}},
      {.what = "door mode echoes it locally", .parts = summary, .rows = {usual}, .door = true},
      {.what = "door mode without colours",
       .parts = summary,
       .rows = {usual},
       .ansi = false,
       .door = true},
      {.what = "output that is not held", .parts = summary, .rows = {usual, usual}, .held = false},
      {.what = "a backspace in a text counts backwards",
       .parts = {{P::kSay, 7, std::string(78, 'x')},
                 {P::kSay, 3, "ab\b\b"},
                 {P::kNumber, 0, "", 1}},
       .rows = {{{"", 4}}}},
      {.what = "numbers in the widths of one and nine, and a field of none",
       .parts = {{P::kSay, 4, "<"},
                 {P::kNumber, 0, "", 1},
                 {P::kNumber, 0, "", 9},
                 {P::kNumber, 0, "", 0},
                 {P::kSay, 5, ">"}},
       .rows = {{{"", 7}, {"", 999999999}, {"", 12}},
                {{"", 0}, {"", 1000000000}, {"", 0, false}},
                {{"", 0, false}, {"", 0, false}, {"", -5}}}},
      {.what = "a field wider than sixteen, blank and padded",
       .parts =
           {{P::kSay, 4, "["}, {P::kData, 0, "", 40}, {P::kNumber, 0, "", 20}, {P::kAdd, 0, "]"}},
       .rows = {{{"name"}, {"", 0, false}}, {{""}, {"", 42}}},
       .wrap = false},
      {.what = "a field longer than the held output's room",
       .parts = {{P::kSay, 4, "["}, {P::kData, 0, "", 0}, {P::kSay, 5, "]"}},
       .rows = {{{std::string(70000, 'n')}}, {{"short"}}},
       .wrap = false},
      {.what = "a fixed text longer than the held output's room",
       .parts = {{P::kSay, 4, std::string(70000, 'f')}, {P::kNumber, 0, "", 3}},
       .rows = {{{"", 1}}, {{"", 2}}},
       .wrap = false},
      {.what = "a colour outside the sixteen",
       .parts = {{P::kSay, 21, "odd"}, {P::kData, 0, "", 0}, {P::kSay, 2, "."}},
       .rows = {{{"a"}}, {{"b"}}}},
  };
  const auto setUp = [](vexa::Run& run, testing::FakePlatform& host, const Case& c) {
    SetUpForALine(run, host, c, c.colourBefore);
    if (c.held) HoldOutput(run.screen);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::FakePlatform fromTemplate;
    vexa::Run templateRun{fromTemplate, {}};
    setUp(templateRun, fromTemplate, c);
    testing::FakePlatform built;
    vexa::Run builtRun{built, {}};
    setUp(builtRun, built, c);
    RowTemplate row(templateRun.screen);
    MakeTemplate(row, c.parts);
    LineBuilder line(builtRun.screen);
    for (const auto& values : c.rows) {
      SendTemplateRow(row, c.parts, values);
      SendBuiltRow(line, c.parts, values);
      Say(templateRun.screen, 1, "|");  // what comes after a row takes its colours up
      Say(builtRun.screen, 1, "|");
      FlushOutput(templateRun.screen);
      FlushOutput(builtRun.screen);
      EXPECT_EQ(fromTemplate.output, built.output);
      EXPECT_EQ(fromTemplate.local, built.local);
      EXPECT_EQ(templateRun.screen.output.Column, builtRun.screen.output.Column);
      EXPECT_EQ(templateRun.screen.output.LineCount, builtRun.screen.output.LineCount);
      EXPECT_EQ(templateRun.screen.output.AnsiBold, builtRun.screen.output.AnsiBold);
      EXPECT_EQ(templateRun.screen.output.AnsiColour, builtRun.screen.output.AnsiColour);
      EXPECT_EQ(fromTemplate.remoteKeys.size(), built.remoteKeys.size())
          << "the page pause took its key";
    }
    EXPECT_FALSE(fromTemplate.output.empty());
  }
}

// The bytes themselves for a row written from the template: its first colour change from the
// colours the caller has, the fixed bytes between its fields, and each field in its width.
TEST(RowTemplateTest, ARowIsTheFixedBytesWithItsFieldsBetween) {
  testing::FakePlatform host;
  vexa::Run run{host, {}};
  HoldOutput(run.screen);
  RowTemplate row(run.screen);
  row.Say(12, "");
  row.AddData(4);
  row.Say(6, " |");
  row.Say(14, " ");
  row.AddNumber(5);
  row.AddNumber(3);
  row.SetText(0, "1/2\x1b");
  row.SetNumber(1, 7, true);
  row.SetNumber(2, 0, false);
  row.SendLine();
  row.SetText(0, "99/9999");
  row.SetNumber(1, 12345, true);
  row.SetNumber(2, 999, true);
  row.SendLine();
  FlushOutput(run.screen);
  EXPECT_EQ(host.output,
            "\x1b[1;31m1/2?\x1b[0;33m |\x1b[1;33m     7   \r\n"
            "\x1b[31m99/9999\x1b[0;33m |\x1b[1;33m 12345999\r\n");
  EXPECT_EQ(run.screen.output.Column, 0);
  EXPECT_EQ(run.screen.output.LineCount, 2);
}

// Rows of a template are written in the same pieces as the same rows of a LineBuilder: where
// the host writes within a row, it writes at the colour change or text it would have written at,
// and a sysop line between rows lands where it did. Rows of changing lengths in colour, and rows
// of 64 bytes without, which end exactly where the host writes.
TEST(RowTemplateTest, RowsAreWrittenWhereALineBuildersWere) {
  using P = TemplatePart;
  const std::vector<TemplatePart> parts = {
      {P::kSay, 12, ""},      {P::kData, 0, "", 0}, {P::kSay, 6, " |"},  {P::kSay, 14, " "},
      {P::kNumber, 0, "", 5}, {P::kSay, 3, " x"},   {P::kData, 0, "", 9}};
  for (const bool ansi : {true, false}) {
    SCOPED_TRACE(ansi ? "colours on" : "colours off");
    RecordingHost built;
    vexa::Run builtRun{built, {}};
    HoldOutput(builtRun.screen);
    LineBuilder line(builtRun.screen);
    RecordingHost fromTemplate;
    vexa::Run templateRun{fromTemplate, {}};
    HoldOutput(templateRun.screen);
    RowTemplate row(templateRun.screen);
    MakeTemplate(row, parts);
    builtRun.screen.output.AnsiOn = ansi;
    templateRun.screen.output.AnsiOn = ansi;
    builtRun.screen.output.WrapOn = false;
    templateRun.screen.output.WrapOn = false;
    for (int r = 0; r < 4000; ++r) {
      // Without colours: 43 + 3 + 5 + 2 + 9 + 2 bytes a row.
      const std::vector<FieldValue> values = {
          {std::string(ansi ? static_cast<size_t>(1 + r % 13) : 43, 'a')},
          {"", r * 37 % 200000, r % 5 != 0},
          {std::string(ansi ? static_cast<size_t>(r % 11) : 8, 'b')}};
      SendBuiltRow(line, parts, values);
      SendTemplateRow(row, parts, values);
      if (r % 900 == 0) {
        TellSysop(builtRun.screen, "row " + std::to_string(r));
        TellSysop(templateRun.screen, "row " + std::to_string(r));
      }
    }
    FlushOutput(builtRun.screen);
    FlushOutput(templateRun.screen);
    EXPECT_EQ(fromTemplate.events, built.events);
    EXPECT_GT(built.events.size(), 8u);  // several writes at 64 KB, the sysop lines, the flush
  }
}

}  // namespace
}  // namespace vexa::terminal
