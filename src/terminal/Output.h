// Everything the caller sees: colours as ANSI sequences, line ends, wrapping at column 80, the
// 23-line paging count, the working indicator, colour-marked texts and report headings. In door
// mode with a remote caller each text is echoed on the local screen as well.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PathMap.h"
#include "text/Text.h"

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

// While a run holds its output (HoldOutput), the caller's bytes wait here and go to the platform
// in large pieces: one call where there would be one a piece of text. They go on before anything
// else reaches the platform that could come out of order: a flush, a wait for keys, a sysop line,
// the local screen of door mode. Without HoldOutput (room 0) each text goes on at once.
struct HeldOutput {
  std::unique_ptr<char[]> buffer;
  size_t length = 0;  // the bytes held
  size_t room = 0;    // held bytes stay below this (what the platform may take before it writes)
  size_t handedSinceFlush = 0;  // bytes the platform has been given since it last wrote
};

void Emit(Screen& screen, std::string_view text, bool echo);
// From now on the caller's bytes are held and handed to the platform in large pieces (the run
// does it once, at its start); FlushOutput hands on what is held and has the platform write it.
// Output's own waits, sysop lines and indicator flushes do that themselves; a caller of the
// platform directly flushes first.
void HoldOutput(Screen& screen);
void FlushOutput(Screen& screen);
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

namespace detail {

// The sequence that takes the caller's terminal from intensity bold and colour digit (as
// OutputState keeps them) to colour, at most ESC [ 0 ; 3 x m, written to sequence; both are
// moved on. Empty when the terminal shows that colour already.
constexpr size_t ColourChange(int& bold, int& digit, ColourCode colour, char* sequence) {
  const int newBold = colour > 7 ? 1 : 0;
  const int newDigit = colour % 8;
  if (newBold == bold && newDigit == digit) return 0;
  sequence[0] = kEscape;
  sequence[1] = '[';
  size_t length = 2;
  if (newBold != bold) {
    sequence[length++] = newBold ? '1' : '0';
    bold = newBold;
    digit = -1;  // intensity 0 resets the colour too
  }
  if (newDigit != digit) {
    if (length > 2) sequence[length++] = ';';
    sequence[length++] = '3';
    sequence[length++] = "04261537"[newDigit];
    digit = newDigit;
  }
  sequence[length++] = 'm';
  return length;
}

// Every change of the sixteen colours ColourChange makes, worked out when the program is built:
// a colour is set before nearly every piece of text, and a change is then a copy of eight bytes.
// The state after one is always the colour's own intensity and digit.
struct ColourSequence {
  char bytes[8] = {};
  size_t length = 0;
};

class ColourChanges {
 public:
  constexpr ColourChanges() {
    for (int bold = -1; bold <= 1; ++bold) {
      for (int digit = -1; digit <= 7; ++digit) {
        for (ColourCode colour = 0; colour < 16; ++colour) {
          ColourSequence& change = table_[bold + 1][digit + 1][colour];
          int b = bold, d = digit;
          change.length = ColourChange(b, d, colour, change.bytes);
        }
      }
    }
  }
  // For bold -1 to 1, digit -1 to 7 and colour 0 to 15.
  constexpr const ColourSequence& Of(int bold, int digit, ColourCode colour) const {
    return table_[bold + 1][digit + 1][colour];
  }

 private:
  ColourSequence table_[3][9][16];
};

inline constexpr ColourChanges kColourChanges;

}  // namespace detail

// One line of a report gathered piece by piece and sent whole: the caller gets the same bytes,
// colours, wrapping and page count as from Say for each piece in turn, for the cost of one
// write. A piece is begun by Say or SayData and may be lengthened by the Add calls; nothing else
// may be said on the screen until the line is sent. The calls are small and inline: a report's
// row is some twenty pieces. Kept from row to row, it allocates nothing once it has grown to a
// row's size.
class LineBuilder {
 public:
  explicit LineBuilder(Screen& screen);

  void Say(ColourCode colour, std::string_view text) {
    Begin(colour);
    Add(text);
  }
  // A piece of text from the BBS's files: control characters become "?", as SayData makes them.
  void SayData(ColourCode colour, std::string_view text) {
    Begin(colour);
    AddData(text);
  }
  // More of the last piece: text as it is; text from the files; a number right-aligned in width
  // characters by spaces in front (a longer one whole, as text::RightAligned); count spaces.
  // (The loops keep what they change in locals: a byte stored through a char pointer could be
  // any member, which would otherwise be read again after each one.)
  void Add(std::string_view text) {
    char* const at = Room(text.size());
    bool backspace = false;
    for (size_t i = 0; i < text.size(); ++i) {
      backspace |= text[i] == kBackspace;
      at[i] = text[i];
    }
    backspaces_ |= backspace;
    Added(text.size());
  }
  void AddData(std::string_view text) {
    char* const at = Room(text.size());
    for (size_t i = 0; i < text.size(); ++i) at[i] = text::IsControl(text[i]) ? '?' : text[i];
    Added(text.size());
  }
  void AddNumber(int64_t value, int width);
  void AddSpaces(int count) {
    if (count <= 0) return;
    const auto length = static_cast<size_t>(count);
    char* const at = Room(length + 8);
    for (size_t done = 0; done < length; done += 8) std::memcpy(at + done, "        ", 8);
    Added(length);
  }
  // Sends the pieces, and with SendLine ends the line as NewLine does; the builder is then empty.
  void Send();
  void SendLine();

 private:
  struct Piece {
    ColourCode colour;
    // Where its colour change and its text begin in bytes_; the text ends where the next
    // piece's colour change begins.
    size_t colourStart, textStart;
  };

  void Begin(ColourCode colour) {
    if (count_ == 0) Start();
    const size_t colourStart = length_;
    if (ansi_) {
      const int bold = colour > 7 ? 1 : 0;
      if (bold != bold_ || colour % 8 != colour_) AddColourChange(colour);
    }
    if (count_ == pieces_.size()) MorePieces();
    pieces_[count_++] = {colour, colourStart, length_};
  }
  void Start();  // takes the caller's colours as the line's first piece finds them
  void AddColourChange(ColourCode colour) {
    if (colour < 0 || colour > 15 || bold_ < -1 || bold_ > 1 || colour_ < -1 || colour_ > 7) {
      AddOtherColourChange(colour);
      return;
    }
    const detail::ColourSequence& change = detail::kColourChanges.Of(bold_, colour_, colour);
    std::memcpy(Room(8), change.bytes, sizeof change.bytes);
    length_ += change.length;
    colourBytes_ += change.length;
    bold_ = colour > 7 ? 1 : 0;
    colour_ = colour % 8;
  }
  void AddOtherColourChange(ColourCode colour);
  void MorePieces();
  // Room for count more bytes at the end of the line.
  char* Room(size_t count) {
    if (length_ + count > bytes_.size()) Grow(count);
    return bytes_.data() + length_;
  }
  void Grow(size_t count);
  void Added(size_t count) { length_ += count; }
  bool SendWhole(bool endLine);
  void Clear();

  Screen& screen_;
  bool ansi_ = false;  // colours on, as when the line was begun
  // The line as sent when no piece wraps: each piece's colour change (when colours are on)
  // and its text.
  std::vector<char> bytes_;
  size_t length_ = 0;
  std::vector<Piece> pieces_;  // the first count_ are the line's
  size_t count_ = 0;
  int bold_ = -1, colour_ = -1;  // the intensity and colour the caller has after the pieces so far
  size_t colourBytes_ = 0;       // the bytes of colour changes among them
  bool backspaces_ = false;      // a text holds a backspace: its width is not its length
};

// A report's row whose pieces are the same from row to row but for some fields: the texts and
// colour changes between the fields are put together once, and a row is those bytes with its
// fields written in between, straight into the held output. The caller gets exactly what a
// LineBuilder given the same pieces sends; a row that it would not send as one line (one that
// wraps or is echoed on a local screen), or that reaches the point where the host writes, goes
// through one.
class RowTemplate {
 public:
  explicit RowTemplate(Screen& screen);

  // The pieces in order, as LineBuilder takes them: Say begins a piece (the first call is a
  // Say), the others lengthen it. The fields are numbered from 0 in the order they are added.
  void Say(ColourCode colour, std::string_view text);
  void Add(std::string_view text);
  // A field of text from the BBS's files, control characters made "?", and spaces after it up
  // to width characters.
  void AddData(int width);
  // A field holding a number right-aligned in width characters (a longer one whole), or width
  // spaces when it is not shown.
  void AddNumber(int width);

  // A row's fields, set before each SendLine; a field keeps its value until it is set again.
  void SetText(size_t field, std::string_view text) { fields_[field].text = text; }
  void SetNumber(size_t field, int64_t value, bool shown) {
    fields_[field].value = value;
    fields_[field].shown = shown;
  }
  // Sends the row with its fields and ends the line as NewLine does.
  void SendLine();

 private:
  struct Part {
    enum Kind { kPiece, kText, kField } kind;
    ColourCode colour = 0;  // of a piece
    std::string text;       // a text's
    size_t field = 0;       // a field's number
  };
  struct Field {
    bool number = false;
    int width = 0;
    std::string_view text;
    int64_t value = 0;
    bool shown = false;
  };

  void Prepare(bool ansi);
  void SendThroughBuilder();

  Screen& screen_;
  std::vector<Part> parts_;
  std::vector<Field> fields_;
  LineBuilder line_;
  // Made by Prepare for colours on or off: the fixed bytes (without the first piece's colour
  // change, which depends on the colours the row finds), where each run of them before a field
  // ends, and what they add up to.
  bool prepared_ = false;
  bool ansi_ = false;
  bool whole_ = false;  // the row can be written from the fixed bytes
  std::vector<char> fixed_;
  size_t fixedLength_ = 0;
  std::vector<size_t> runEnds_;  // one a field, then the end of the last run
  size_t fixedWidth_ = 0;
  size_t fixedRoom_ = 0;  // the room a row takes but for its text fields
  ColourCode firstColour_ = 0;
  int lastBold_ = -1, lastColour_ = -1;  // the colours the caller has after the row
};

}  // namespace vexa::terminal
