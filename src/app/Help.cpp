/*
 * Writes the help screen to the caller's terminal: a heading, a fixed notice, a sample of the
 * colour letters and a contact line. It reads only the run's screen state and takes no input.
 */
#include "app/Help.h"

#include <array>
#include <string_view>

#include "app/Run.h"
#include "terminal/Output.h"

namespace vexa::app {

namespace {

// Shown one entry to a line; the spacing within them is printed as it stands.
constexpr std::array<std::string_view, 4> kNotice{
    "    Help  has  been removed from this .EXE now as it was starting  to  use  up",
    "considerable space that was better used elsewhere.  The problem is that I will",
    "now  have to learn to write .DOC files which are far more complex  than  .EXEs",
    "in my opinion.",
};

constexpr std::string_view kContactLine =
    "    Questions and suggestions: leave a message for the sysop of this board.";

}  // namespace

void ShowHelp(Run& run) {
  using terminal::NewLine;
  using terminal::Say;
  terminal::Heading(run.screen, "Help", true);
  for (std::string_view line : kNotice) {
    // The line end comes before each entry, so the first of the two after the loop ends the last
    // entry and the second leaves a blank line.
    NewLine(run.screen);
    Say(run.screen, 10, line);
  }
  NewLine(run.screen);
  NewLine(run.screen);
  Say(run.screen, 3, "    The one thing that is still more useful in this format is the string of");
  NewLine(run.screen);
  Say(run.screen, 3, "       colour letters used in the ");
  Say(run.screen, 12, "WorkingColour");
  Say(run.screen, 3, " string: ");
  const std::string& letters = run.screen.output.ColourLetters;
  for (size_t i = 0; i < letters.size(); ++i) {
    // Each letter is shown in the colour it stands for. Colour codes count from 1 and the string
    // from 0, so the letter at index 0 is written in colour 1.
    Say(run.screen, static_cast<terminal::ColourCode>(i + 1), letters.substr(i, 1));
  }
  NewLine(run.screen);
  NewLine(run.screen);
  Say(run.screen, 13, kContactLine);
  NewLine(run.screen);
  NewLine(run.screen);
}

}  // namespace vexa::app
