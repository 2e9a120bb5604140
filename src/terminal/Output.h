// Everything the caller sees: colours as ANSI sequences, line ends, wrapping at column 80, the
// 23-line paging count, the working indicator, colour-marked texts and report headings. In door
// mode with a remote caller each text is echoed on the local screen as well.
#pragma once

#include <cstdint>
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
    char* at = Room(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) at[i] = ' ';
    Added(static_cast<size_t>(count));
  }
  // Sends the pieces, and with SendLine ends the line as NewLine does; the builder is then empty.
  void Send();
  void SendLine();

 private:
  struct Piece {
    ColourCode colour;
    size_t start, end;  // the piece's text in bytes_
  };

  void Begin(ColourCode colour) {
    if (count_ == 0) Start();
    if (ansi_) {
      const int bold = colour > 7 ? 1 : 0;
      if (bold != bold_ || colour % 8 != colour_) AddColourChange(colour);
    }
    if (count_ == pieces_.size()) MorePieces();
    pieces_[count_++] = {colour, length_, length_};
  }
  void Start();  // takes the caller's colours as the line's first piece finds them
  void AddColourChange(ColourCode colour);
  void MorePieces();
  // Room for count more bytes at the end of the line.
  char* Room(size_t count) {
    if (length_ + count > bytes_.size()) Grow(count);
    return bytes_.data() + length_;
  }
  void Grow(size_t count);
  void Added(size_t count) {
    length_ += count;
    width_ += static_cast<int64_t>(count);
    pieces_[count_ - 1].end = length_;
  }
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
  int64_t width_ = 0;            // the characters of the texts
  bool backspaces_ = false;      // a text holds a backspace: its width is not its length
};

}  // namespace vexa::terminal
