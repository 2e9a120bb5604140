#include "terminal/Output.h"

#include "app/Run.h"
#include "terminal/Input.h"
#include "text/Text.h"

namespace vexa::terminal {

namespace {

constexpr const char* kAnsiDigits = "04261537";
constexpr int kWorkingFlushMs = 50;

bool EchoesLocally(const Run& run) {
  return run.options.door && !run.output.LocalCall;
}

}  // namespace

std::string Erasure(int width) {
  std::string bytes;
  for (int i = 0; i < width; ++i) bytes += "\b \b";
  return bytes;
}

void Emit(Run& run, std::string_view text, bool echo) {
  if (text.empty()) return;
  if (echo && EchoesLocally(run)) run.platform.LocalWrite(text);
  run.platform.WriteOutput(text);
}

void SetColour(Run& run, ColourCode colour, bool local) {
  OutputState& out = run.output;
  if (!out.LocalCall && local) run.platform.LocalSetColour(colour);
  if (!out.AnsiOn) return;
  std::string parameters;
  const int bold = colour > 7 ? 1 : 0;
  const int digitIndex = colour % 8;
  if (bold != out.AnsiBold) {
    parameters = bold ? "1" : "0";
    out.AnsiBold = bold;
    out.AnsiColour = -1;  // intensity 0 resets the colour too
  }
  if (digitIndex != out.AnsiColour) {
    if (!parameters.empty()) parameters += ';';
    parameters += '3';
    parameters += kAnsiDigits[digitIndex];
    out.AnsiColour = digitIndex;
  }
  if (!parameters.empty()) Emit(run, std::string("\x1b[") + parameters + "m", false);
}

void NewLine(Run& run) {
  Emit(run, "\r\n", true);
  run.output.Column = 0;
  ++run.output.LineCount;
  if (run.output.LineCount == kPageLines && run.options.more) PausePrompt(run);
}

int VisibleLength(std::string_view text) {
  int length = 0;
  for (char c : text) length += c == kBackspace ? -1 : 1;
  return length;
}

void Say(Run& run, ColourCode colour, std::string_view text) {
  OutputState& out = run.output;
  SetColour(run, colour, run.options.door);
  const int visible = VisibleLength(text);
  if (out.WrapOn && visible + out.Column >= kScreenWidth) {
    NewLine(run);
    // A page pause inside the line end may have changed the colour; put this text's back.
    SetColour(run, colour, run.options.door);
    out.Column = static_cast<int16_t>(visible + out.WrapIndent);
    Emit(run, text::Replicate(" ", out.WrapIndent - 1), true);
    Emit(run, text, true);
    return;
  }
  out.Column = static_cast<int16_t>(out.Column + visible);
  Emit(run, text, true);
}

void SayData(Run& run, ColourCode colour, std::string_view text) {
  Say(run, colour, text::Printable(text));
}

void SayProblem(Run& run, std::string_view text) {
  SayData(run, 15, text);
  NewLine(run);
}

void SayMissing(Run& run, std::string_view bbsPath) {
  SayProblem(run, std::string(bbsPath) + " doesn't exist.");
  const std::string host = run.paths.ResolveWhole(bbsPath);
  // The BBS's own form of the path too, where the host's is another.
  TellSysop(run, host + " doesn't exist" +
                     (host == bbsPath ? std::string() : " (" + std::string(bbsPath) + ")"));
}

void TellSysop(Run& run, std::string_view text) {
  run.platform.SysopLine("vexa: " + text::Printable(text));
}

void ShowWorking(Run& run, std::string_view text, bool showText) {
  if (run.options.nowork) return;
  OutputState& out = run.output;
  const std::string& states = run.settings.WorkingStates;
  const bool wasShown = out.WorkingShown;
  if (!wasShown) out.WorkingStep = 1;
  const int16_t step = out.WorkingStep;
  // The indicator counts as shown only once it is drawn: erasing or drawing it can wrap into a
  // page pause, whose own waiting indicator and clearing must not take this one for drawn.
  out.WorkingShown = false;
  if (wasShown) Say(run, out.WorkingColourNow, Erasure(out.WorkingWidth));
  // The states come from VEXA.CNF: a control character in them is shown through the filter.
  const std::string drawn =
      showText ? std::string(text) : text::Printable(text::Copy(states, step, 1));
  const ColourCode colour =
      text::Position(out.ColourLetters, text::Copy(run.settings.WorkingColour, step, 1), 1);
  Say(run, colour, drawn);
  out.WorkingShown = true;
  // The width is what was really drawn, so an empty set of states erases nothing.
  out.WorkingWidth = static_cast<int16_t>(drawn.size());
  out.WorkingColourNow = colour;
  out.WorkingStep = static_cast<int16_t>(step >= static_cast<int>(states.size()) ? 1 : step + 1);
  const int64_t now = run.platform.MonotonicMs();
  if (now - out.LastWorkingFlush >= kWorkingFlushMs) {
    run.platform.FlushOutput();
    out.LastWorkingFlush = now;
  }
}

void ClearWorking(Run& run) {
  OutputState& out = run.output;
  if (!out.WorkingShown) return;
  out.WorkingShown = false;  // before the erasing, which can wrap into a page pause
  Say(run, out.WorkingColourNow, Erasure(out.WorkingWidth));
}

// Marked texts come from the BBS's files (area names): each character shown goes through the
// control-character filter; the markers themselves are printable and keep their meaning.
void SayCoded(Run& run, std::string_view text, int width, bool pad) {
  ColourCode colour = 12;
  int shown = 0;
  size_t position = 0;
  while (position < text.size() && shown != width) {
    const char c = text[position];
    switch (c) {
      case '%':
        ++position;
        if (position < text.size()) {
          SayData(run, colour, text.substr(position, 1));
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
        SayData(run, colour, text.substr(position, 1));
        ++shown;
    }
    ++position;
  }
  if (pad && width - shown > 0) Say(run, colour, std::string(width - shown, ' '));
}

void Heading(Run& run, std::string_view text, bool endLine) {
  Say(run, 11, run.ProgramTitle);
  Say(run, 3, " #" + std::to_string(kReleaseNumber));
  Say(run, 12, " -");
  // A heading's text may come from the settings file (LogTotalsTitle): filtered like file data.
  Say(run, 14, " " + text::Printable(text));
  if (endLine) NewLine(run);
}

void UseAsciiLines(Run& run) {
  run.output.LineVertical = "|";
  run.output.LineHorizontal = "-";
  run.output.LineCrossing = "+";
  run.output.LineDot = ".";
}

}  // namespace vexa::terminal
