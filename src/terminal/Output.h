// Everything the caller sees: colours as ANSI sequences, line ends, wrapping at column 80, the
// 23-line paging count, the working indicator, colour-marked texts and report headings. In door
// mode with a remote caller each text is echoed on the local screen as well.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/PathMap.h"

namespace vexa::terminal {
struct Screen;
}

namespace vexa::terminal {

using ColourCode = int;

constexpr char kBell = 7;
constexpr char kBackspace = 8;
constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;
constexpr char kEscape = 27;

constexpr int kReleaseNumber = 135;
constexpr int kScreenWidth = 80;
constexpr int kPageLines = 23;

struct OutputState {
  bool AnsiOn = true;
  bool LocalCall = true;
  int16_t LineCount = 0;
  int16_t Column = 0;
  bool WrapOn = true;
  int16_t WrapIndent = 5;
  int AnsiBold = -1;    // -1 unset, else 0 or 1: the intensity last sent
  int AnsiColour = -1;  // colour digit index last sent; -1: send the next colour
  bool WorkingShown = false;
  int16_t WorkingStep = 1;
  int16_t WorkingWidth = 0;
  ColourCode WorkingColourNow = 0;
  int64_t LastWorkingFlush = 0;  // monotonic ms of the last flush made by the indicator
  std::string ColourLetters = "bgcrmywXBGCRMYW";
  std::string LineVertical = "\xB3";
  std::string LineHorizontal = "\xC4";
  std::string LineCrossing = "\xC5";
  std::string LineDot = "\xF9";
};

void Emit(Screen& screen, std::string_view text, bool echo);
void SetColour(Screen& screen, ColourCode colour, bool local);
void NewLine(Screen& screen);
int VisibleLength(std::string_view text);
// Backspace, space, backspace for each of width characters: takes them off the screen and
// leaves the column where it was (no limit of 255, unlike Replicate).
std::string Erasure(int width);
void Say(Screen& screen, ColourCode colour, std::string_view text);
// Say for text taken from the BBS's files: control characters are filtered out first.
void SayData(Screen& screen, ColourCode colour, std::string_view text);
void SayProblem(Screen& screen, std::string_view text);
// A BBS file that is not there: "<path> doesn't exist." for the caller, and a line naming the
// host path tried for the sysop on standard error.
void SayMissing(Screen& screen, const platform::PathMap& paths, std::string_view bbsPath);
// The sysop's line on standard error: "vexa: " and the text, control characters filtered.
void TellSysop(Screen& screen, std::string_view text);
void ShowWorking(Screen& screen, std::string_view text, bool showText);
void ClearWorking(Screen& screen);
void SayCoded(Screen& screen, std::string_view text, int width, bool pad);
void Heading(Screen& screen, std::string_view text, bool endLine);
void UseAsciiLines(Screen& screen);

}  // namespace vexa::terminal
