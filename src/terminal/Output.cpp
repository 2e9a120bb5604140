#include "terminal/Output.h"

#include <algorithm>

#include "terminal/Input.h"
#include "terminal/Screen.h"
#include "text/Text.h"

namespace vexa::terminal {

namespace {

constexpr const char* kAnsiDigits = "04261537";
constexpr int kWorkingFlushMs = 50;

}  // namespace

std::string Erasure(int width) {
  std::string bytes;
  for (int i = 0; i < width; ++i) bytes += "\b \b";
  return bytes;
}

void Emit(Screen& screen, std::string_view text, bool echo) {
  if (text.empty()) return;
  if (echo && screen.ShowsLocally()) screen.platform.LocalWrite(text);
  screen.platform.WriteOutput(text);
}

void SetColour(Screen& screen, ColourCode colour, bool local) {
  OutputState& out = screen.output;
  if (!out.LocalCall && local) screen.platform.LocalSetColour(colour);
  if (!out.AnsiOn) return;
  const int bold = colour > 7 ? 1 : 0;
  const int digitIndex = colour % 8;
  if (bold == out.AnsiBold && digitIndex == out.AnsiColour) return;
  // At most ESC [ 0 ; 3 x m: built in place, as this runs before every piece of text.
  char sequence[8] = {kEscape, '['};
  size_t length = 2;
  if (bold != out.AnsiBold) {
    sequence[length++] = bold ? '1' : '0';
    out.AnsiBold = bold;
    out.AnsiColour = -1;  // intensity 0 resets the colour too
  }
  if (digitIndex != out.AnsiColour) {
    if (length > 2) sequence[length++] = ';';
    sequence[length++] = '3';
    sequence[length++] = kAnsiDigits[digitIndex];
    out.AnsiColour = digitIndex;
  }
  sequence[length++] = 'm';
  Emit(screen, std::string_view(sequence, length), false);
}

void NewLine(Screen& screen) {
  Emit(screen, "\r\n", true);
  screen.output.Column = 0;
  ++screen.output.LineCount;
  if (screen.output.LineCount == kPageLines && screen.more) PausePrompt(screen);
}

int VisibleLength(std::string_view text) {
  // Each backspace takes back the character before it as well as counting for none itself;
  // most texts have none, and the search for one is a library scan, not a loop a character.
  auto length = static_cast<int>(text.size());
  for (size_t at = text.find(kBackspace); at != std::string_view::npos;
       at = text.find(kBackspace, at + 1)) {
    length -= 2;
  }
  return length;
}

void Say(Screen& screen, ColourCode colour, std::string_view text) {
  OutputState& out = screen.output;
  // Without colours, and with no local screen to colour, there is nothing to set.
  if (out.AnsiOn || screen.ShowsLocally()) SetColour(screen, colour, screen.door);
  const int visible = VisibleLength(text);
  if (out.WrapOn && visible + out.Column >= kScreenWidth) {
    NewLine(screen);
    // A page pause inside the line end may have changed the colour; put this text's back.
    SetColour(screen, colour, screen.door);
    out.Column = static_cast<int16_t>(visible + out.WrapIndent);
    static const std::string kSpaces(text::kMaxText, ' ');
    const int indent = std::clamp(out.WrapIndent - 1, 0, text::kMaxText);
    Emit(screen, std::string_view(kSpaces).substr(0, static_cast<size_t>(indent)), true);
    Emit(screen, text, true);
    return;
  }
  out.Column = static_cast<int16_t>(out.Column + visible);
  Emit(screen, text, true);
}

void SayData(Screen& screen, ColourCode colour, std::string_view text) {
  // Most data has nothing to filter: it goes out as it is, without a copy.
  if (text::HasControl(text)) {
    Say(screen, colour, text::Printable(text));
  } else {
    Say(screen, colour, text);
  }
}

void SayProblem(Screen& screen, std::string_view text) {
  SayData(screen, 15, text);
  NewLine(screen);
}

void SayMissing(Screen& screen, const platform::PathMap& paths, std::string_view bbsPath) {
  SayProblem(screen, std::string(bbsPath) + " doesn't exist.");
  const std::string host = paths.ResolveWhole(bbsPath);
  // The BBS's own form of the path too, where the host's is another.
  TellSysop(screen, host + " doesn't exist" +
                        (host == bbsPath ? std::string() : " (" + std::string(bbsPath) + ")"));
}

void TellSysop(Screen& screen, std::string_view text) {
  screen.platform.SysopLine("vexa: " + text::Printable(text));
}

void ShowWorking(Screen& screen, std::string_view text, bool showText) {
  // A bulletin written to a file is read later: a spinner there is only bytes in the way.
  if (screen.nowork || screen.platform.OutputIsFile()) return;
  OutputState& out = screen.output;
  const std::string& states = screen.WorkingStates;
  const bool wasShown = out.WorkingShown;
  if (!wasShown) out.WorkingStep = 1;
  const int16_t step = out.WorkingStep;
  // The indicator counts as shown only once it is drawn: erasing or drawing it can wrap into a
  // page pause, whose own waiting indicator and clearing must not take this one for drawn.
  out.WorkingShown = false;
  if (wasShown) Say(screen, out.WorkingColourNow, Erasure(out.WorkingWidth));
  // The states come from VEXA.CNF: a control character in them is shown through the filter.
  const std::string drawn =
      showText ? std::string(text) : text::Printable(text::Copy(states, step, 1));
  const ColourCode colour =
      text::Position(out.ColourLetters, text::Copy(screen.WorkingColour, step, 1), 1);
  Say(screen, colour, drawn);
  out.WorkingShown = true;
  // The width is what was really drawn, so an empty set of states erases nothing.
  out.WorkingWidth = static_cast<int16_t>(drawn.size());
  out.WorkingColourNow = colour;
  out.WorkingStep = static_cast<int16_t>(step >= static_cast<int>(states.size()) ? 1 : step + 1);
  const int64_t now = screen.platform.MonotonicMs();
  if (now - out.LastWorkingFlush >= kWorkingFlushMs) {
    screen.platform.FlushOutput();
    out.LastWorkingFlush = now;
  }
}

void ClearWorking(Screen& screen) {
  OutputState& out = screen.output;
  if (!out.WorkingShown) return;
  out.WorkingShown = false;  // before the erasing, which can wrap into a page pause
  Say(screen, out.WorkingColourNow, Erasure(out.WorkingWidth));
}

// Marked texts come from the BBS's files (area names): each character shown goes through the
// control-character filter; the markers themselves are printable and keep their meaning.
void SayCoded(Screen& screen, std::string_view text, int width, bool pad) {
  ColourCode colour = 12;
  int shown = 0;
  size_t position = 0;
  while (position < text.size() && shown != width) {
    const char c = text[position];
    switch (c) {
      case '%':
        ++position;
        if (position < text.size()) {
          SayData(screen, colour, text.substr(position, 1));
          ++shown;
        }
        break;
      case '[':
        colour = 14;
        break;
      case ']':
      case '$':
        colour = 12;
        break;
      case '&':
        colour = 13;
        break;
      default:
        SayData(screen, colour, text.substr(position, 1));
        ++shown;
    }
    ++position;
  }
  if (pad && width - shown > 0) Say(screen, colour, std::string(width - shown, ' '));
}

void Heading(Screen& screen, std::string_view text, bool endLine) {
  Say(screen, 11, screen.title);
  Say(screen, 3, " #" + std::to_string(kReleaseNumber));
  Say(screen, 12, " -");
  // A heading's text may come from the settings file (LogTotalsTitle): filtered like file data.
  Say(screen, 14, " " + text::Printable(text));
  if (endLine) NewLine(screen);
}

void UseAsciiLines(Screen& screen) {
  screen.output.LineVertical = "|";
  screen.output.LineHorizontal = "-";
  screen.output.LineCrossing = "+";
  screen.output.LineDot = ".";
}

}  // namespace vexa::terminal
