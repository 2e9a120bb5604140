#include "terminal/Output.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/Threads.h"
#include "terminal/Input.h"
#include "terminal/Screen.h"
#include "text/Text.h"

namespace vexa::terminal {

namespace {

constexpr int kWorkingFlushMs = 50;
// Held bytes go on once the platform would have this many: it writes at 64 KB itself, so the
// bytes reach the line in the same pieces as when each text went to it on its own.
constexpr size_t kHandOnAt = 65536;
// Room past that for the text that reaches it.
constexpr size_t kHeldCapacity = kHandOnAt + 4096;

// Gives bytes to the platform, keeping count of what it holds in turn: at kHandOnAt it writes.
void Hand(Screen& screen, std::string_view bytes) {
  HeldOutput& held = screen.held;
  held.handedSinceFlush += bytes.size();
  if (held.handedSinceFlush >= kHandOnAt) held.handedSinceFlush = 0;
  if (held.room > 0) held.room = kHandOnAt - held.handedSinceFlush;
  screen.platform.WriteOutput(bytes);
}

// Hands what is held to the platform.
void HandOn(Screen& screen) {
  HeldOutput& held = screen.held;
  if (held.length == 0) return;
  const std::string_view bytes(held.buffer.get(), held.length);
  held.length = 0;
  Hand(screen, bytes);
}

// A text that takes the held bytes to where the platform writes goes with them, in one piece it
// can write from where it is; any other that is not held goes after them.
void EmitPast(Screen& screen, std::string_view text, bool echo) {
  if (text.empty()) return;
  HeldOutput& held = screen.held;
  if (held.room > 0 && held.length + text.size() <= kHeldCapacity && !screen.ShowsLocally()) {
    std::memcpy(held.buffer.get() + held.length, text.data(), text.size());
    held.length += text.size();
    HandOn(screen);
    return;
  }
  HandOn(screen);
  if (echo && screen.ShowsLocally()) screen.platform.LocalWrite(text);
  Hand(screen, text);
}

// What every text comes through: held while there is room, else given to the platform.
inline void Put(Screen& screen, std::string_view text, bool echo) {
  HeldOutput& held = screen.held;
  if (text.size() < held.room - held.length && !screen.ShowsLocally()) {
    std::memcpy(held.buffer.get() + held.length, text.data(), text.size());
    held.length += text.size();
  } else {
    EmitPast(screen, text, echo);
  }
}

}  // namespace

std::string Erasure(int width) {
  std::string bytes;
  for (int i = 0; i < width; ++i) bytes += "\b \b";
  return bytes;
}

void Emit(Screen& screen, std::string_view text, bool echo) {
  Put(screen, text, echo);
}

void HoldOutput(Screen& screen) {
  HeldOutput& held = screen.held;
  // Not cleared: only the bytes put in are read back, so a short run touches one page of it
  // instead of faulting in all seventeen.
  if (!held.buffer) held.buffer = std::make_unique_for_overwrite<char[]>(kHeldCapacity);
  held.room = kHandOnAt;
}

void FlushOutput(Screen& screen) {
  HandOn(screen);
  HeldOutput& held = screen.held;
  held.handedSinceFlush = 0;
  if (held.room > 0) held.room = kHandOnAt;
  screen.platform.FlushOutput();
}

namespace {

// Writes the change to colour at sequence (room for eight bytes) and moves the state on; returns
// its length.
inline size_t WriteColourChange(int& bold, int& digit, ColourCode colour, char* sequence) {
  if (colour < 0 || colour > 15 || bold < -1 || bold > 1 || digit < -1 || digit > 7) {
    return detail::ColourChange(bold, digit, colour, sequence);
  }
  const detail::ColourSequence& change = detail::kColourChanges.Of(bold, digit, colour);
  std::memcpy(sequence, change.bytes, sizeof change.bytes);
  bold = colour > 7 ? 1 : 0;
  digit = colour % 8;
  return change.length;
}

// What NewLine does once its line end is sent: the column and the page count.
void LineEnded(Screen& screen) {
  screen.output.Column = 0;
  ++screen.output.LineCount;
  if (screen.output.LineCount == kPageLines && screen.more) PausePrompt(screen);
}

}  // namespace

void SetColour(Screen& screen, ColourCode colour, bool local) {
  OutputState& out = screen.output;
  if (!out.LocalCall && local) {
    HandOn(screen);
    screen.platform.LocalSetColour(colour);
  }
  if (!out.AnsiOn) return;
  char sequence[8];
  const size_t length = WriteColourChange(out.AnsiBold, out.AnsiColour, colour, sequence);
  if (length > 0) Put(screen, std::string_view(sequence, length), false);
}

void NewLine(Screen& screen) {
  Put(screen, "\r\n", true);
  LineEnded(screen);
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

namespace {

// A text that does not fit on the line: it goes whole to the next, indented by WrapIndent.
void SayWrapped(Screen& screen, ColourCode colour, std::string_view text, int visible) {
  OutputState& out = screen.output;
  NewLine(screen);
  // A page pause inside the line end may have changed the colour; put this text's back.
  SetColour(screen, colour, screen.door);
  out.Column = static_cast<int16_t>(visible + out.WrapIndent);
  static const std::string kSpaces(text::kMaxText, ' ');
  const int indent = std::clamp(out.WrapIndent - 1, 0, text::kMaxText);
  Put(screen, std::string_view(kSpaces).substr(0, static_cast<size_t>(indent)), true);
  Put(screen, text, true);
}

// Say itself, for Say and SayData: what runs for every piece of every report is kept short, the
// wrapping apart.
inline void SayText(Screen& screen, ColourCode colour, std::string_view text) {
  OutputState& out = screen.output;
  // Without colours, and with no local screen to colour, there is nothing to set; the colour
  // in force already needs no sequence.
  if (screen.ShowsLocally()) {
    SetColour(screen, colour, screen.door);
  } else if (out.AnsiOn && ((colour > 7 ? 1 : 0) != out.AnsiBold || colour % 8 != out.AnsiColour)) {
    char sequence[8];
    const size_t length = WriteColourChange(out.AnsiBold, out.AnsiColour, colour, sequence);
    Put(screen, std::string_view(sequence, length), false);
  }
  const int visible = VisibleLength(text);
  if (out.WrapOn && visible + out.Column >= kScreenWidth) {
    SayWrapped(screen, colour, text, visible);
    return;
  }
  out.Column = static_cast<int16_t>(out.Column + visible);
  Put(screen, text, true);
}

}  // namespace

void Say(Screen& screen, ColourCode colour, std::string_view text) {
  SayText(screen, colour, text);
}

void SayData(Screen& screen, ColourCode colour, std::string_view text) {
  // Most data has nothing to filter: it goes out as it is, without a copy.
  if (text::HasControl(text)) {
    SayText(screen, colour, text::Printable(text));
  } else {
    SayText(screen, colour, text);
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
  HandOn(screen);  // standard error may be the same file: the line comes after what was said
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
    FlushOutput(screen);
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

LineBuilder::LineBuilder(Screen& screen) : screen_(screen) {
  bytes_.resize(256);
  pieces_.resize(32);
}

void LineBuilder::Start() {
  ansi_ = screen_.output.AnsiOn;
  bold_ = screen_.output.AnsiBold;
  colour_ = screen_.output.AnsiColour;
}

void LineBuilder::AddOtherColourChange(ColourCode colour) {
  char* const at = Room(8);
  const size_t length = WriteColourChange(bold_, colour_, colour, at);
  length_ += length;
  colourBytes_ += length;
}

void LineBuilder::MorePieces() {
  pieces_.resize(pieces_.size() * 2);
}

void LineBuilder::Grow(size_t count) {
  bytes_.resize(std::max(bytes_.size() * 2, length_ + count));
}

namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
constexpr char kSixteenSpaces[] = "                ";

// The numbers below kFits[width] are those that fill no more than width characters.
constexpr uint64_t kFits[] = {1,      10,      100,      1000,      10000,
                              100000, 1000000, 10000000, 100000000, 1000000000};

// A number that fills no more than its field of up to nine characters: the common case.
bool FitsField(int64_t value, int width) {
  return width >= 1 && width <= 9 && value >= 0 && static_cast<uint64_t>(value) < kFits[width];
}

// Writes such a number in place: sixteen spaces, then its digits two at a time from the end of
// the field. There must be room for sixteen bytes at at.
void WriteFitted(char* at, int64_t value, int width) {
  std::memcpy(at, kSixteenSpaces, 16);
  auto rest = static_cast<uint32_t>(value);
  char* end = at + width;
  while (rest >= 100) {
    const uint32_t pair = rest % 100;
    rest /= 100;
    end -= 2;
    std::memcpy(end, kDigitPairs + pair * 2, 2);
  }
  if (rest >= 10) {
    std::memcpy(end - 2, kDigitPairs + rest * 2, 2);
  } else {
    end[-1] = static_cast<char>('0' + rest);
  }
}

}  // namespace

void LineBuilder::AddNumber(int64_t value, int width) {
  // This runs for most columns of a row. A number that fits its field is written in place; any
  // other two digits at a time and copied eight bytes at a time.
  if (FitsField(value, width)) {
    WriteFitted(Room(16), value, width);
    Added(static_cast<size_t>(width));
    return;
  }
  char digits[24 + 8];  // the number ends at digits + 24; eight bytes can be read past it
  char* const end = digits + 24;
  char* first = end;
  uint64_t rest = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  while (rest >= 100) {
    const auto pair = static_cast<size_t>(rest % 100) * 2;
    rest /= 100;
    *--first = kDigitPairs[pair + 1];
    *--first = kDigitPairs[pair];
  }
  if (rest >= 10) {
    *--first = kDigitPairs[rest * 2 + 1];
    *--first = kDigitPairs[rest * 2];
  } else {
    *--first = static_cast<char>('0' + rest);
  }
  if (value < 0) *--first = '-';
  const auto length = static_cast<size_t>(end - first);
  AddSpaces(width - static_cast<int>(length));
  char* const at = Room(length + 8);
  for (size_t done = 0; done < length; done += 8) std::memcpy(at + done, first + done, 8);
  Added(length);
}

// The whole line in one write, when that is what Say would send piece by piece: no piece wraps
// (the texts end before the last column), no width needs the backspaces counted, and nothing is
// echoed on a local screen.
bool LineBuilder::SendWhole(bool endLine) {
  OutputState& out = screen_.output;
  const auto width = static_cast<int64_t>(length_ - colourBytes_);
  if (backspaces_ || screen_.ShowsLocally()) return false;
  if (out.WrapOn && out.Column + width >= kScreenWidth) return false;
  const size_t textsEnd = length_;
  if (endLine) {
    char* at = Room(2);
    at[0] = kCarriageReturn;
    at[1] = kLineFeed;
    length_ += 2;
  }
  const std::string_view line(bytes_.data(), length_);
  // Where the host writes within the line, it is handed on at the colour change or text at
  // which the host would have written had each gone to it on its own: the line reaches the
  // caller in the same pieces, and a sysop line after it comes where it did.
  const auto endAtOrAfter = [&](size_t at) {
    for (size_t i = 0; i < count_; ++i) {
      const size_t textEnd = i + 1 < count_ ? pieces_[i + 1].colourStart : textsEnd;
      if (pieces_[i].textStart > pieces_[i].colourStart && pieces_[i].textStart >= at) {
        return pieces_[i].textStart;
      }
      if (textEnd > pieces_[i].textStart && textEnd >= at) return textEnd;
    }
    return length_;
  };
  size_t sent = 0;
  const HeldOutput& held = screen_.held;
  while (held.room > 0 && held.length + (line.size() - sent) >= held.room) {
    const size_t cut = endAtOrAfter(sent + held.room - held.length);
    Emit(screen_, line.substr(sent, cut - sent), false);
    sent = cut;
  }
  Emit(screen_, line.substr(sent), false);
  if (count_ > 0) {
    out.AnsiBold = bold_;
    out.AnsiColour = colour_;
  }
  out.Column = static_cast<int16_t>(out.Column + width);
  return true;
}

void LineBuilder::Clear() {
  length_ = 0;
  count_ = 0;
  colourBytes_ = 0;
  backspaces_ = false;
}

void LineBuilder::Send() {
  if (!SendWhole(false)) {
    for (size_t i = 0; i < count_; ++i) {
      const Piece& piece = pieces_[i];
      const size_t end = i + 1 < count_ ? pieces_[i + 1].colourStart : length_;
      terminal::Say(screen_, piece.colour,
                    std::string_view(bytes_.data() + piece.textStart, end - piece.textStart));
    }
  }
  Clear();
}

void LineBuilder::SendLine() {
  if (SendWhole(true)) {
    Clear();
    LineEnded(screen_);
  } else {
    Send();
    NewLine(screen_);
  }
}

RowTemplate::RowTemplate(Screen& screen) : screen_(screen), line_(screen) {}

void RowTemplate::Say(ColourCode colour, std::string_view text) {
  prepared_ = false;
  parts_.push_back({Part::kPiece, colour, {}, 0});
  if (!text.empty()) Add(text);
}

void RowTemplate::Add(std::string_view text) {
  prepared_ = false;
  parts_.push_back({Part::kText, 0, std::string(text), 0});
}

void RowTemplate::AddData(int width) {
  prepared_ = false;
  parts_.push_back({Part::kField, 0, {}, specs_.size()});
  specs_.push_back({false, std::max(width, 0)});
  values_.emplace_back();
}

void RowTemplate::AddNumber(int width) {
  prepared_ = false;
  parts_.push_back({Part::kField, 0, {}, specs_.size()});
  specs_.push_back({true, width});
  values_.emplace_back();
}

// Puts the fixed bytes together as LineBuilder would make them, the first piece's colour change
// apart. A colour outside the sixteen or a backspace in a text leaves it to the builder.
void RowTemplate::Prepare(bool ansi) {
  prepared_ = true;
  ansi_ = ansi;
  whole_ = !parts_.empty() && parts_.front().kind == Part::kPiece;
  fixed_.clear();
  runEnds_.clear();
  fixedWidth_ = 0;
  int bold = -1, digit = -1;
  for (const Part& part : parts_) {
    switch (part.kind) {
      case Part::kPiece:
        if (part.colour < 0 || part.colour > 15) whole_ = false;
        if (!whole_) break;
        if (&part == &parts_.front()) {
          firstColour_ = part.colour;
        } else if (ansi) {
          const detail::ColourSequence& change =
              detail::kColourChanges.Of(bold, digit, part.colour);
          fixed_.insert(fixed_.end(), change.bytes, change.bytes + change.length);
        }
        bold = part.colour > 7 ? 1 : 0;
        digit = part.colour % 8;
        break;
      case Part::kText:
        if (part.text.find(kBackspace) != std::string::npos) whole_ = false;
        fixed_.insert(fixed_.end(), part.text.begin(), part.text.end());
        fixedWidth_ += part.text.size();
        break;
      case Part::kField:
        // A number field is written in place only in a width that FitsField takes.
        if (specs_[part.field].number &&
            (specs_[part.field].width < 1 || specs_[part.field].width > 9)) {
          whole_ = false;
        }
        runEnds_.push_back(fixed_.size());
        break;
    }
  }
  runEnds_.push_back(fixed_.size());
  fixedLength_ = fixed_.size();
  // Room for the fixed bytes, the numbers, and sixteen bytes that a copy may write past what
  // is kept.
  fixedRoom_ = fixedLength_ + 16;
  for (const FieldSpec& spec : specs_) {
    if (spec.number) fixedRoom_ += static_cast<size_t>(std::max(spec.width, 0));
  }
  fixed_.resize(fixedLength_ + 16);  // a run is copied sixteen bytes at a time
  lastBold_ = bold;
  lastColour_ = digit;
}

void RowTemplate::SendThroughBuilder() {
  for (const Part& part : parts_) {
    switch (part.kind) {
      case Part::kPiece:
        line_.Say(part.colour, "");
        break;
      case Part::kText:
        line_.Add(part.text);
        break;
      case Part::kField: {
        const FieldSpec& spec = specs_[part.field];
        const RowField& value = values_[part.field];
        if (spec.number) {
          if (value.shown) {
            line_.AddNumber(value.value, spec.width);
          } else {
            line_.AddSpaces(spec.width);
          }
        } else {
          line_.AddData(value.text);
          if (value.text.size() < static_cast<size_t>(spec.width)) {
            line_.AddSpaces(spec.width - static_cast<int>(value.text.size()));
          }
        }
        break;
      }
    }
  }
  line_.SendLine();
}

bool RowTemplate::CanSendWhole() {
  const OutputState& out = screen_.output;
  if (!prepared_ || ansi_ != out.AnsiOn) {
    // Helper threads may be reading the bytes: they stay as they are, and the row goes
    // through the builder.
    if (inTable_) return false;
    Prepare(out.AnsiOn);
  }
  return whole_ && screen_.held.room > 0 && !screen_.ShowsLocally() &&
         (!ansi_ ||
          (out.AnsiBold >= -1 && out.AnsiBold <= 1 && out.AnsiColour >= -1 && out.AnsiColour <= 7));
}

size_t RowTemplate::WriteFirstChange(char* at) const {
  if (!ansi_) return 0;
  const detail::ColourSequence& change =
      detail::kColourChanges.Of(screen_.output.AnsiBold, screen_.output.AnsiColour, firstColour_);
  std::memcpy(at, change.bytes, sizeof change.bytes);
  return change.length;
}

size_t RowTemplate::WriteRow(const RowField* values, char* at, size_t room, int64_t& width) const {
  // A text field is written only where it leaves room for all the fixed bytes and numbers.
  // (What the loop reads is kept in locals: a byte stored through a char pointer could be any
  // member, which would otherwise be read again after each one.)
  if (room < fixedRoom_) return kNotWritten;
  size_t textRoom = room - fixedRoom_;
  const FieldSpec* const specs = specs_.data();
  const size_t fieldCount = specs_.size();
  const char* const fixed = fixed_.data();
  const size_t* const runEnds = runEnds_.data();
  char* const start = at;
  size_t runStart = 0;
  for (size_t f = 0;; ++f) {
    const size_t runEnd = runEnds[f];
    for (size_t done = runStart; done < runEnd; done += 16) {
      std::memcpy(at + (done - runStart), fixed + done, 16);
    }
    at += runEnd - runStart;
    runStart = runEnd;
    if (f == fieldCount) break;
    const RowField& value = values[f];
    const auto fieldWidth = static_cast<size_t>(specs[f].width);
    if (specs[f].number) {
      if (!value.shown) {
        std::memcpy(at, kSixteenSpaces, 16);
      } else if (static_cast<uint64_t>(value.value) < kFits[fieldWidth]) {
        WriteFitted(at, value.value, specs[f].width);
      } else {
        return kNotWritten;
      }
      at += fieldWidth;
    } else {
      const std::string_view text = value.text;
      const size_t need = text.size() + fieldWidth;
      if (need > textRoom) return kNotWritten;
      textRoom -= need;
      for (size_t i = 0; i < text.size(); ++i) at[i] = text::IsControl(text[i]) ? '?' : text[i];
      at += text.size();
      for (size_t done = text.size(); done < fieldWidth; done += 16) {
        std::memcpy(at + (done - text.size()), kSixteenSpaces, 16);
      }
      if (text.size() < fieldWidth) at += fieldWidth - text.size();
    }
  }
  const auto length = static_cast<size_t>(at - start);
  width = static_cast<int64_t>(length - (fixedLength_ - fixedWidth_));
  return length;
}

bool RowTemplate::KeepRow(size_t length, int64_t width) {
  OutputState& out = screen_.output;
  HeldOutput& held = screen_.held;
  // Kept as the builder would keep its line: no piece wraps, and it stays short of where the
  // host writes.
  if ((out.WrapOn && out.Column + width >= kScreenWidth) || held.length + length + 2 >= held.room) {
    return false;
  }
  char* const end = held.buffer.get() + held.length + length;
  end[0] = kCarriageReturn;
  end[1] = kLineFeed;
  held.length += length + 2;
  if (ansi_) {
    out.AnsiBold = lastBold_;
    out.AnsiColour = lastColour_;
  }
  LineEnded(screen_);
  return true;
}

void RowTemplate::SendLine() {
  const HeldOutput& held = screen_.held;
  // The row is written past the held bytes, where the buffer has room for it: once its width
  // and length are known, it is kept, or left there unused for the builder to send.
  if (CanSendWhole() && held.length + 8 + 2 < kHeldCapacity) {
    char* const start = held.buffer.get() + held.length;
    const size_t first = WriteFirstChange(start);
    int64_t width = 0;
    const size_t length =
        WriteRow(values_.data(), start + first, kHeldCapacity - held.length - 8 - 2, width);
    if (length != kNotWritten && KeepRow(first + length, width)) return;
  }
  SendThroughBuilder();
}

bool RowTemplate::SendWritten(std::string_view row, int64_t width) {
  const HeldOutput& held = screen_.held;
  // What fits before the host writes fits the buffer, with room to spare for the eight bytes
  // a colour change is copied in.
  if (!CanSendWhole() || held.length + 8 + row.size() + 2 >= held.room) return false;
  char* const start = held.buffer.get() + held.length;
  const size_t first = WriteFirstChange(start);
  std::memcpy(start + first, row.data(), row.size());
  return KeepRow(first + row.size(), width);
}

namespace {

// A table's rows as helper threads put them together: in chunks of rows, each chunk's bytes
// one after another and a mark for each row.
constexpr size_t kRowsAChunk = 1024;
constexpr size_t kRowsForHelpers = 4096;  // fewer are done at once on the calling thread
constexpr size_t kMostHelpers = 3;

struct RowMark {
  size_t row;
  size_t end;  // where its bytes end in the chunk's
  int64_t width;
  int rowTemplate;
  bool written;  // its bytes are there; else it goes through SendLine
};

struct RowChunk {
  std::atomic<int> state{0};  // kToDo, kBeingDone, kDone
  std::unique_ptr<char[]> bytes;
  size_t length = 0, capacity = 0;
  std::vector<RowMark> rows;
};
constexpr int kToDo = 0, kBeingDone = 1, kDone = 2;

}  // namespace

void RowTemplate::SendRows(const std::vector<RowTemplate*>& templates, size_t count,
                           const RowFill& fill) {
  size_t mostFields = 0;
  for (const RowTemplate* row : templates) mostFields = std::max(mostFields, row->FieldCount());
  std::vector<RowField> fields(mostFields);
  // A row through SendLine, as one at a time.
  const auto sendOne = [&](size_t k, std::vector<RowField>& into) {
    const int t = fill(k, into.data());
    if (t < 0) return;
    RowTemplate& row = *templates[static_cast<size_t>(t)];
    std::copy_n(into.begin(), row.FieldCount(), row.values_.begin());
    row.SendLine();
  };
  bool whole = !templates.empty();
  for (RowTemplate* row : templates) whole = whole && row->CanSendWhole();
  const size_t helpers =
      whole && count >= kRowsForHelpers
          ? std::min<size_t>(kMostHelpers, std::max(1u, std::thread::hardware_concurrency()) - 1)
          : 0;
  if (helpers == 0) {
    for (size_t k = 0; k < count; ++k) sendOne(k, fields);
    return;
  }

  // The rows of chunk c, put together into chunk (on any thread: only fill and the templates'
  // fixed bytes are read).
  const auto putTogether = [&](size_t c, RowChunk& chunk, std::vector<RowField>& values) {
    chunk.length = 0;
    chunk.rows.clear();
    for (size_t k = c * kRowsAChunk; k < std::min(count, (c + 1) * kRowsAChunk); ++k) {
      const int t = fill(k, values.data());
      if (t < 0) continue;
      const RowTemplate& row = *templates[static_cast<size_t>(t)];
      if (chunk.capacity - chunk.length < row.fixedRoom_ + 1024) {
        const size_t capacity = std::max(chunk.capacity * 2, chunk.length + row.fixedRoom_ + 4096);
        auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
        if (chunk.length > 0) std::memcpy(bytes.get(), chunk.bytes.get(), chunk.length);
        chunk.bytes = std::move(bytes);
        chunk.capacity = capacity;
      }
      int64_t width = 0;
      const size_t length = row.WriteRow(values.data(), chunk.bytes.get() + chunk.length,
                                         chunk.capacity - chunk.length, width);
      const bool written = length != kNotWritten;
      if (written) chunk.length += length;
      chunk.rows.push_back({k, chunk.length, width, t, written});
    }
  };
  const size_t chunkCount = (count + kRowsAChunk - 1) / kRowsAChunk;
  std::vector<RowChunk> chunks(chunkCount);
  std::atomic<size_t> next{1};  // the next chunk a helper looks at; the calling thread does 0
  std::atomic<bool> finished{false};
  const auto claim = [&](size_t c) {
    int expected = kToDo;
    return chunks[c].state.compare_exchange_strong(expected, kBeingDone, std::memory_order_relaxed);
  };
  // Each chunk is sent in turn as soon as it is put together. While a helper is still at the
  // next one, the calling thread puts a later one together; with none left, it puts that one
  // together again itself rather than wait for a thread the host may be holding back.
  const auto sendAll = [&] {
    RowChunk own;
    for (size_t c = 0; c < chunkCount; ++c) {
      RowChunk* done = nullptr;
      while (done == nullptr) {
        if (chunks[c].state.load(std::memory_order_acquire) == kDone) {
          done = &chunks[c];
        } else if (claim(c)) {
          putTogether(c, chunks[c], fields);
          done = &chunks[c];
        } else if (const size_t later = next.fetch_add(1); later < chunkCount) {
          if (claim(later)) {
            putTogether(later, chunks[later], fields);
            chunks[later].state.store(kDone, std::memory_order_release);
          }
        } else {
          putTogether(c, own, fields);
          done = &own;
        }
      }
      size_t start = 0;
      for (const RowMark& mark : done->rows) {
        RowTemplate& row = *templates[static_cast<size_t>(mark.rowTemplate)];
        const std::string_view bytes(done->bytes.get() + start, mark.end - start);
        start = mark.end;
        if (!mark.written || !row.SendWritten(bytes, mark.width)) sendOne(mark.row, fields);
      }
      // What is sent is given back as it goes: the table's bytes are never all held at once.
      if (done != &own) {
        done->bytes.reset();
        done->rows = {};
      }
    }
    finished.store(true, std::memory_order_relaxed);
  };
  for (RowTemplate* row : templates) row->inTable_ = true;
  platform::OnThreadsOrHere(helpers + 1, [&](size_t share) {
    if (share == 0) {
      sendAll();
      return;
    }
    std::vector<RowField> values(mostFields);
    while (!finished.load(std::memory_order_relaxed)) {
      const size_t c = next.fetch_add(1);
      if (c >= chunkCount) return;
      if (!claim(c)) continue;
      putTogether(c, chunks[c], values);
      chunks[c].state.store(kDone, std::memory_order_release);
    }
  });
  for (RowTemplate* row : templates) row->inTable_ = false;
}

}  // namespace vexa::terminal
