// A caller's ANSI terminal of 80 columns, kept in memory, and the web page that shows it: the
// bytes the program sends the caller are applied as such a terminal applies them (colours, line
// ends, backspaces, cursor moves, erasing, the wrap at the right margin), every line that scrolls
// off the top is kept, and the whole session becomes one standalone HTML5 page in the PC's
// colours and characters.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::terminal {

constexpr int kHtmlColumns = 80;
constexpr int kHtmlRows = 25;  // the screen the cursor moves in; lines above it are kept

// What the page says of itself: the board, the program that wrote the report, and when.
struct PageLabels {
  std::string boardName;     // PC characters, as VEXA.CNF holds it
  std::string programTitle;  // PC characters
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0;
};

class HtmlScreen {
 public:
  // Applies the bytes as the caller's terminal would. An escape sequence may be cut between calls.
  void Write(std::string_view bytes);

  // The session as a page: every line from the first to the last that shows anything. It is
  // written a line at a time, so it costs no memory beside the screen's.
  void WritePage(std::ostream& out, const PageLabels& labels) const;
  std::string Page(const PageLabels& labels) const;

  // The text of the page's screen as UTF-8: the lines joined by line feeds, blanks at their ends
  // left off, as a browser gives the text of the page's screen.
  std::string Text() const;

 private:
  // One byte a cell beside its character, so a long report costs two bytes a character.
  struct Attributes {
    uint8_t foreground : 4 = 7;  // PC colour 0-15
    uint8_t background : 3 = 0;  // PC colour 0-7
    uint8_t blink : 1 = 0;
    bool operator==(const Attributes&) const = default;
  };
  struct Cell {
    unsigned char character = ' ';
    Attributes attributes;
  };
  enum class State { kText, kEscape, kSequence };

  void Put(unsigned char c);
  void Control(unsigned char c);
  void Sequence(char final);
  void Colours();
  void LineFeed();
  void Erase(int row, int from, int to);
  std::vector<Cell>& Row(int row);
  int Parameter(size_t index, int fallback) const;
  // The cells a line shows: those up to its last one that is not blank.
  size_t ShownWidth(const std::vector<Cell>& line) const;
  Attributes Current() const;
  // The lines that show anything: up to the last one that is not blank.
  size_t ShownLines() const;
  // One line as the page's markup (marked) or as UTF-8 text.
  void AppendLine(std::string& out, size_t row, bool marked) const;

  std::vector<std::vector<Cell>> lines_;
  int top_ = 0;  // the line at the top of the screen
  int row_ = 0;  // the cursor's line, counted from the first line of the session
  int column_ = 0;
  bool wrapPending_ = false;  // a character went in the last column: the next one wraps
  int savedRow_ = 0, savedColumn_ = 0;
  // The colour state of SGR sequences: the colour as its ANSI digit 0-7, intensity and blink.
  int ansiForeground_ = 7, ansiBackground_ = 0;
  bool bold_ = false, blink_ = false;
  State state_ = State::kText;
  std::string parameters_;  // of the sequence being read
};

}  // namespace vexa::terminal
