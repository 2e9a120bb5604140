#include "terminal/Output.h"

#include <algorithm>
#include <cstring>
#include <memory>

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
  parts_.push_back({Part::kField, 0, {}, fields_.size()});
  fields_.push_back({false, std::max(width, 0), {}, 0, false});
}

void RowTemplate::AddNumber(int width) {
  prepared_ = false;
  parts_.push_back({Part::kField, 0, {}, fields_.size()});
  fields_.push_back({true, width, {}, 0, false});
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
        if (fields_[part.field].number &&
            (fields_[part.field].width < 1 || fields_[part.field].width > 9)) {
          whole_ = false;
        }
        runEnds_.push_back(fixed_.size());
        break;
    }
  }
  runEnds_.push_back(fixed_.size());
  fixedLength_ = fixed_.size();
  // Room for the first colour change, the fixed bytes, the numbers, the line end, and sixteen
  // bytes that a copy may write past what is kept.
  fixedRoom_ = 8 + fixedLength_ + 2 + 16;
  for (const Field& field : fields_) {
    if (field.number) fixedRoom_ += static_cast<size_t>(std::max(field.width, 0));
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
        const Field& field = fields_[part.field];
        if (field.number) {
          if (field.shown) {
            line_.AddNumber(field.value, field.width);
          } else {
            line_.AddSpaces(field.width);
          }
        } else {
          line_.AddData(field.text);
          if (field.text.size() < static_cast<size_t>(field.width)) {
            line_.AddSpaces(field.width - static_cast<int>(field.text.size()));
          }
        }
        break;
      }
    }
  }
  line_.SendLine();
}

void RowTemplate::SendLine() {
  OutputState& out = screen_.output;
  HeldOutput& held = screen_.held;
  if (!prepared_ || ansi_ != out.AnsiOn) Prepare(out.AnsiOn);
  if (!whole_ || held.room == 0 || screen_.ShowsLocally() ||
      (ansi_ &&
       (out.AnsiBold < -1 || out.AnsiBold > 1 || out.AnsiColour < -1 || out.AnsiColour > 7))) {
    SendThroughBuilder();
    return;
  }
  // The row is written past the held bytes first, where the buffer has room for it: once its
  // width and length are known, it is kept, or left there unused for the builder to send. A
  // text field is written only where it leaves room for all the fixed bytes and numbers.
  // (What the loop reads is kept in locals: a byte stored through a char pointer could be any
  // member, which would otherwise be read again after each one.)
  const Field* const fields = fields_.data();
  const size_t fieldCount = fields_.size();
  if (held.length + fixedRoom_ > kHeldCapacity) {
    SendThroughBuilder();
    return;
  }
  char* const start = held.buffer.get() + held.length;
  size_t textRoom = kHeldCapacity - held.length - fixedRoom_;
  char* at = start;
  size_t colourBytes = fixedLength_ - fixedWidth_;
  if (ansi_) {
    const detail::ColourSequence& change =
        detail::kColourChanges.Of(out.AnsiBold, out.AnsiColour, firstColour_);
    std::memcpy(at, change.bytes, sizeof change.bytes);
    at += change.length;
    colourBytes += change.length;
  }
  const char* const fixed = fixed_.data();
  const size_t* const runEnds = runEnds_.data();
  bool fits = true;
  size_t runStart = 0;
  for (size_t f = 0;; ++f) {
    const size_t runEnd = runEnds[f];
    for (size_t done = runStart; done < runEnd; done += 16) {
      std::memcpy(at + (done - runStart), fixed + done, 16);
    }
    at += runEnd - runStart;
    runStart = runEnd;
    if (f == fieldCount) break;
    const Field& field = fields[f];
    const auto fieldWidth = static_cast<size_t>(field.width);
    if (field.number) {
      if (!field.shown) {
        std::memcpy(at, kSixteenSpaces, 16);
      } else if (static_cast<uint64_t>(field.value) < kFits[field.width]) {
        WriteFitted(at, field.value, field.width);
      } else {
        fits = false;
      }
      at += fieldWidth;
    } else {
      const std::string_view text = field.text;
      const size_t room = text.size() + fieldWidth;
      if (room > textRoom) {
        SendThroughBuilder();
        return;
      }
      textRoom -= room;
      for (size_t i = 0; i < text.size(); ++i) at[i] = text::IsControl(text[i]) ? '?' : text[i];
      at += text.size();
      for (size_t done = text.size(); done < fieldWidth; done += 16) {
        std::memcpy(at + (done - text.size()), kSixteenSpaces, 16);
      }
      if (text.size() < fieldWidth) at += fieldWidth - text.size();
    }
  }
  at[0] = kCarriageReturn;
  at[1] = kLineFeed;
  const auto total = static_cast<size_t>(at + 2 - start);
  const auto width = static_cast<int64_t>(total - 2 - colourBytes);
  // Kept as the builder would keep its line: no piece wraps, and it stays short of where the
  // host writes.
  if (!fits || (out.WrapOn && out.Column + width >= kScreenWidth) ||
      held.length + total >= held.room) {
    SendThroughBuilder();
    return;
  }
  held.length += total;
  if (ansi_) {
    out.AnsiBold = lastBold_;
    out.AnsiColour = lastColour_;
  }
  LineEnded(screen_);
}

}  // namespace vexa::terminal
