/*
 * Applies a stream of terminal bytes to a grid of character cells and turns that grid into a web
 * page or plain text. Write runs each byte through a small state machine, which passes characters
 * to Put, control codes to Control and finished sequences to Sequence. These share one cursor,
 * counted from the first line of the session, and top_, the line where the 25-row screen begins;
 * lines above top_ are out of the cursor's reach and keep their content. The output methods are
 * const and read just the stored cells, so a page can be taken at any point and writing can go on
 * afterwards.
 */
#include "terminal/HtmlScreen.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "platform/Cp437.h"
#include "text/Text.h"

namespace vexa::terminal {

namespace {

constexpr unsigned char kEscapeByte = 27;
constexpr size_t kLongestParameters = 32;  // a longer sequence is not one the program sends
// Parameter caps the number at each digit, so the largest step is 9999 * 10 + 9 = 99999 and a long
// run of digits cannot overflow an int.
constexpr int kLargestParameter = 9999;
constexpr int kTabWidth = 8;

// The PC colour of each ANSI colour digit 0-7.
constexpr uint8_t kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC palette as a VGA card shows it.
constexpr const char* kPalette[16] = {
    "#000", "#00a", "#0a0", "#0aa", "#a00", "#a0a", "#a50", "#aaa",
    "#555", "#55f", "#5f5", "#5ff", "#f55", "#f5f", "#ff5", "#fff",
};

// Fixed sizes, so that every character cell has a known place on the page.
constexpr const char* kScreenStyle =
    "body{margin:0;padding:16px;background:#333;color:#ddd;font-family:sans-serif}\n"
    "h1{margin:0;font-size:20px}\n"
    "header p{margin:4px 0 12px;font-size:14px}\n"
    ".screen{display:inline-block;margin:0;padding:8px;width:80ch;background:#000;color:#aaa;"
    "font:16px/18px \"DejaVu Sans Mono\",\"Liberation Mono\",Menlo,Consolas,\"Courier New\","
    "monospace;white-space:pre}\n"
    ".k{animation:k 1s step-end infinite}\n"
    "@keyframes k{50%{color:transparent}}\n";

void AppendEscaped(std::string& out, std::string_view pcText) {
  for (char ch : pcText) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += platform::Cp437ToUtf8(static_cast<unsigned char>(ch));
    }
  }
}

// A label from the settings file: its control characters shown as "?" like any file text.
std::string Label(std::string_view pcText) {
  // Printable runs before the escaping, so it sees the raw PC bytes and not the markup or UTF-8
  // that AppendEscaped adds.
  std::string out;
  AppendEscaped(out, text::Printable(pcText));
  return out;
}

std::string TwoDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

}  // namespace

// For ESC [ 1 ; 3 1 m the state goes from text to escape to sequence, "1;31" collects in
// parameters_, and "m" returns to text and calls Sequence. Inside a sequence, bytes 0x20-0x2F and
// 127 match no branch: they are skipped and the sequence goes on.
void HtmlScreen::Write(std::string_view bytes) {
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::kText:
        if (c == kEscapeByte) {
          state_ = State::kEscape;
        } else if (c < 32 || c == 127) {
          Control(c);
        } else {
          Put(c);
        }
        break;
      case State::kEscape:
        // Only control sequences (escape, "[") mean anything here; any other escape pair is
        // passed over whole.
        if (c == '[') {
          state_ = State::kSequence;
          parameters_.clear();
        } else {
          state_ = State::kText;
        }
        break;
      case State::kSequence:
        if (c >= 0x30 && c <= 0x3F) {
          // Parameter bytes past the limit are dropped, but the sequence is still read to its
          // final byte, so its tail does not show up as text.
          if (parameters_.size() < kLongestParameters) parameters_ += ch;
        } else if (c >= 0x40 && c <= 0x7E) {
          state_ = State::kText;
          Sequence(static_cast<char>(c));
        } else if (c == kEscapeByte) {
          // A new escape abandons the unfinished sequence and starts another; parameters_ is
          // emptied when its "[" arrives.
          state_ = State::kEscape;
        } else if (c < 32) {
          Control(c);  // a terminal acts on a control character inside a sequence
        } else if (c >= 0x80) {
          state_ = State::kText;  // no sequence after all: it is dropped
        }
        break;
    }
  }
}

HtmlScreen::Attributes HtmlScreen::Current() const {
  Attributes attributes;
  // Bold selects the bright half of the palette: ANSI red is digit 1, which maps to PC colour 4,
  // and with bold becomes 12.
  attributes.foreground = static_cast<uint8_t>(kPcOfAnsi[ansiForeground_] + (bold_ ? 8 : 0));
  attributes.background = kPcOfAnsi[ansiBackground_];
  attributes.blink = blink_ ? 1 : 0;
  return attributes;
}

// Lines come into being when first touched, with empty ones filling any gap. Growing lines_ can
// move its elements, so a reference from here must not be used after a later call for a row that
// does not exist yet.
std::vector<HtmlScreen::Cell>& HtmlScreen::Row(int row) {
  if (lines_.size() <= static_cast<size_t>(row)) lines_.resize(static_cast<size_t>(row) + 1);
  return lines_[static_cast<size_t>(row)];
}

void HtmlScreen::Put(unsigned char c) {
  // The wrap waits for the next character. A line of exactly 80 characters followed by CR and LF
  // therefore takes one row; wrapping at once would leave an empty row after it.
  if (wrapPending_) {
    wrapPending_ = false;
    column_ = 0;
    LineFeed();
  }
  std::vector<Cell>& line = Row(row_);
  // If the cursor was moved past the end of the line, the gap is filled with default cells, which
  // are plain blanks.
  if (line.size() <= static_cast<size_t>(column_)) line.resize(static_cast<size_t>(column_) + 1);
  line[static_cast<size_t>(column_)] = Cell{c, Current()};
  if (column_ == kHtmlColumns - 1) {
    wrapPending_ = true;
  } else {
    ++column_;
  }
}

void HtmlScreen::Control(unsigned char c) {
  switch (c) {
    case 0:  // a filler byte: nothing to see
    case 7:  // the bell
      break;
    case 8:
      wrapPending_ = false;
      if (column_ > 0) --column_;
      break;
    case 9:
      wrapPending_ = false;
      // A tab moves the cursor and writes no cells: columns 0 to 7 go to 8, and from column 72 on
      // it stops at 79.
      column_ = std::min(kHtmlColumns - 1, (column_ / kTabWidth + 1) * kTabWidth);
      break;
    case 10:
      LineFeed();
      break;
    case 13:
      wrapPending_ = false;
      column_ = 0;
      break;
    default:
      Put(c);  // drawn as its PC glyph, as a PC screen shows it
  }
}

// Keeps row_ within top_ to top_ + 24: with top_ 0 and row_ 24 they become 1 and 25. The column is
// left alone, since returning to column 0 is the carriage return's work.
void HtmlScreen::LineFeed() {
  if (row_ - top_ == kHtmlRows - 1) ++top_;  // the screen scrolls; the top line stays on the page
  ++row_;
}

// Parameters are counted from 0 and split at ";". With "5;10", index 1 gives 10; with ";10", index
// 0 is empty and gives the fallback, as does an index past the last parameter or one holding
// anything but digits.
int HtmlScreen::Parameter(size_t index, int fallback) const {
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) {
    start = parameters_.find(';', start);
    if (start == std::string::npos) return fallback;
    ++start;
  }
  int value = 0;
  bool any = false;
  for (size_t i = start; i < parameters_.size() && parameters_[i] != ';'; ++i) {
    const char c = parameters_[i];
    if (c < '0' || c > '9') return fallback;
    value = std::min(kLargestParameter, value * 10 + (c - '0'));
    any = true;
  }
  return any ? value : fallback;
}

// Blanks the cells from `from` up to but not including `to`, counted from 0, in the current
// colours. The cursor does not move.
void HtmlScreen::Erase(int row, int from, int to) {
  std::vector<Cell>& line = Row(row);
  const Attributes attributes = Current();
  // Cells beyond the end of a line are blank already, unless the erasing paints a background.
  const size_t end = attributes.background != 0 ? static_cast<size_t>(to)
                                                : std::min(line.size(), static_cast<size_t>(to));
  if (line.size() < end) line.resize(end);
  for (size_t i = static_cast<size_t>(from); i < end; ++i) line[i] = Cell{' ', attributes};
}

void HtmlScreen::Sequence(char final) {
  // Sequences with a private marker ("?", "<", "=", ">") set terminal modes: nothing to show.
  if (!parameters_.empty() && parameters_[0] >= '<') return;
  // A count of 0 moves by one, the same as a missing count.
  const int count = std::max(1, Parameter(0, 1));
  const int bottom = top_ + kHtmlRows - 1;
  switch (final) {
    case 'm':
      // Returns before wrapPending_ is cleared: a colour change between the 80th and 81st
      // characters must not cancel the wrap, or the 81st would overwrite the 80th.
      Colours();
      return;
    case 'A':
      row_ = std::max(top_, row_ - count);
      break;
    case 'B':
      row_ = std::min(bottom, row_ + count);
      break;
    case 'C':
      column_ = std::min(kHtmlColumns - 1, column_ + count);
      break;
    case 'D':
      column_ = std::max(0, column_ - count);
      break;
    case 'G':
      column_ = std::clamp(Parameter(0, 1), 1, kHtmlColumns) - 1;
      break;
    case 'H':
    case 'f':
      // Positions count from 1 and from the top of the screen, not of the session: with top_ at
      // 10, "5;3" gives row_ 14 and column_ 2. Missing parameters mean 1, so a bare "H" goes to
      // the top left.
      row_ = top_ + std::clamp(Parameter(0, 1), 1, kHtmlRows) - 1;
      column_ = std::clamp(Parameter(1, 1), 1, kHtmlColumns) - 1;
      break;
    case 'J': {
      // The fallback is 0 here, not 1 as for the moves: without a parameter the erasing runs from
      // the cursor to the end. Modes 0 and 1 both include the cursor's own cell.
      const int mode = Parameter(0, 0);
      if (mode == 0) {
        Erase(row_, column_, kHtmlColumns);
        for (int row = row_ + 1; row <= bottom; ++row) Erase(row, 0, kHtmlColumns);
      } else if (mode == 1) {
        for (int row = top_; row < row_; ++row) Erase(row, 0, kHtmlColumns);
        Erase(row_, 0, column_ + 1);
      } else if (mode == 2) {
        // Clears the 25 rows in place, so their text is gone from the page too, while lines
        // already scrolled off remain.
        for (int row = top_; row <= bottom; ++row) Erase(row, 0, kHtmlColumns);
      }
      break;
    }
    case 'K': {
      const int mode = Parameter(0, 0);
      if (mode == 0) Erase(row_, column_, kHtmlColumns);
      if (mode == 1) Erase(row_, 0, column_ + 1);
      if (mode == 2) Erase(row_, 0, kHtmlColumns);
      break;
    }
    case 's':
      // Saved relative to top_, so after scrolling the cursor returns to the same place on the
      // screen and cannot land above it.
      savedRow_ = row_ - top_;
      savedColumn_ = column_;
      break;
    case 'u':
      row_ = top_ + savedRow_;
      column_ = savedColumn_;
      break;
    default:
      return;  // a sequence that changes nothing on the page
  }
  wrapPending_ = false;
}

void HtmlScreen::Colours() {
  // There is one more parameter than there are separators, so an empty string still gives one pass
  // with value 0, and a bare "m" resets the colours. Parameters apply from left to right: "0;1;33"
  // resets, then sets bold and digit 3, which Current turns into PC colour 14.
  const size_t count = static_cast<size_t>(std::count(parameters_.begin(), parameters_.end(), ';'));
  for (size_t i = 0; i <= count; ++i) {
    const int value = Parameter(i, 0);
    if (value == 0) {
      ansiForeground_ = 7;
      ansiBackground_ = 0;
      bold_ = false;
      blink_ = false;
    } else if (value == 1) {
      bold_ = true;
    } else if (value == 22) {
      bold_ = false;
    } else if (value == 5 || value == 6) {
      blink_ = true;
    } else if (value == 25) {
      blink_ = false;
    } else if (value >= 30 && value <= 37) {
      ansiForeground_ = value - 30;
    } else if (value == 39) {
      ansiForeground_ = 7;
    } else if (value >= 40 && value <= 47) {
      ansiBackground_ = value - 40;
    } else if (value == 49) {
      ansiBackground_ = 0;
    }
  }
}

// A blank with a background colour shows as a painted cell and counts towards the width; a
// blinking blank on black does not.
size_t HtmlScreen::ShownWidth(const std::vector<Cell>& line) const {
  size_t width = line.size();
  while (width > 0 && line[width - 1].character == ' ' &&
         line[width - 1].attributes.background == 0) {
    --width;
  }
  return width;
}

// Drops blank lines at the end alone; those between lines with text stay, so the spacing is kept.
size_t HtmlScreen::ShownLines() const {
  size_t shown = lines_.size();
  while (shown > 0 && ShownWidth(lines_[shown - 1]) == 0) --shown;
  return shown;
}

void HtmlScreen::AppendLine(std::string& out, size_t row, bool marked) const {
  const Attributes plain;
  const std::vector<Cell>& line = lines_[row];
  const size_t width = ShownWidth(line);
  bool open = false;
  Attributes now = plain;
  for (size_t i = 0; i < width; ++i) {
    const Cell& cell = line[i];
    if (!marked) {
      out += platform::Cp437ToUtf8(cell.character);
      continue;
    }
    // A blank cell looks the same in every foreground colour: it goes with the text before it
    // unless that paints a background.
    const bool blank =
        cell.character == ' ' && cell.attributes.background == 0 && now.background == 0;
    if (!blank && !(cell.attributes == now)) {
      if (open) out += "</span>";
      now = cell.attributes;
      // Returning to plain closes the span and opens none. At most one span is open at a time, and
      // each is closed within its own line.
      open = !(now == plain);
      if (open) {
        // Bright red on blue, blinking, gives "f12 b1 k". The plain foreground 7 and background 0
        // get no class because the style of the screen block already sets those two colours.
        std::string classes;
        if (now.foreground != plain.foreground) classes += "f" + std::to_string(now.foreground);
        if (now.background != 0)
          classes += (classes.empty() ? "b" : " b") + std::to_string(now.background);
        if (now.blink) classes += classes.empty() ? "k" : " k";
        out += "<span class=\"" + classes + "\">";
      }
    }
    AppendEscaped(out, std::string_view(reinterpret_cast<const char*>(&cell.character), 1));
  }
  if (open) out += "</span>";
}

std::string HtmlScreen::Text() const {
  std::string out;
  const size_t shown = ShownLines();
  for (size_t row = 0; row < shown; ++row) {
    if (row > 0) out += '\n';
    AppendLine(out, row, false);
  }
  return out;
}

// Holds the whole page in memory, unlike WritePage, which it calls with a string stream.
std::string HtmlScreen::Page(const PageLabels& labels) const {
  std::ostringstream page;
  WritePage(page, labels);
  return page.str();
}

void HtmlScreen::WritePage(std::ostream& out, const PageLabels& labels) const {
  // Both labels are escaped once here and then used in the title and in the heading.
  const std::string board = Label(labels.boardName);
  const std::string title = Label(labels.programTitle);
  const std::string date =
      std::to_string(labels.year) + "-" + TwoDigits(labels.month) + "-" + TwoDigits(labels.day);
  const std::string time = TwoDigits(labels.hour) + ":" + TwoDigits(labels.minute);
  out << "<!DOCTYPE html>\n"
         "<html lang=\"en\">\n"
         "<head>\n"
         "<meta charset=\"utf-8\">\n"
         "<meta name=\"generator\" content=\"VEXA\">\n"
         "<title>"
      << board << " - " << title << " - VEXA, " << date << " " << time
      << "</title>\n"
         "<style>\n"
      << kScreenStyle;
  for (int colour = 0; colour < 16; ++colour) {
    out << ".f" << colour << "{color:" << kPalette[colour] << "}";
  }
  out << "\n";
  // Starts at 1 because AppendLine gives background 0 no class.
  for (int colour = 1; colour < 8; ++colour) {
    out << ".b" << colour << "{background:" << kPalette[colour] << "}";
  }
  out << "\n</style>\n"
         "</head>\n"
         "<body>\n"
         "<header><h1>"
      << board << "</h1><p>" << title << ", made by VEXA on <time datetime=\"" << date << "T"
      << time << "\">" << date << " " << time
      << "</time></p></header>\n"
         // The line end after the opening tag is dropped by every HTML reader, so a first line
         // that is empty stays.
         "<pre class=\"screen\">\n";
  const size_t shown = ShownLines();
  std::string line;
  for (size_t row = 0; row < shown; ++row) {
    line.clear();
    // The line feed goes before each line but the first, so no empty line follows the last one.
    if (row > 0) line += '\n';
    AppendLine(line, row, true);
    out << line;
  }
  out << "</pre>\n"
         "</body>\n"
         "</html>\n";
}

}  // namespace vexa::terminal
