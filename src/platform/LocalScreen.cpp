// The local screen: text goes out as it stands, or as UTF-8 on a UTF-8 terminal; colours and
// moves become ANSI sequences. Failures to write only lose the local copy, never the run.
#include "platform/LocalScreen.h"

#include "platform/Cp437.h"

namespace vexa::platform {
namespace {

// Keeps the local copy from growing without end between flushes.
constexpr size_t kFlushAt = 16384;

}  // namespace

LocalScreen::~LocalScreen() {
  Flush();
  CloseDevice();
}

void LocalScreen::SetCharset(Charset charset) {
  utf8_ = ShowsUtf8(charset, utf8_);
}

void LocalScreen::Write(std::string_view text) {
  if (handle_ == kNoHandle) return;
  if (utf8_) {
    AppendAsUtf8(pending_, text, ControlGlyphs::kDraw);
  } else {
    pending_.append(text);
  }
  if (pending_.size() >= kFlushAt) Flush();
}

std::string LocalScreen::ColourSequence(int colour) {
  // PC colours run blue, green, cyan, red; ANSI's run red, green, yellow, blue.
  static const char kAnsiOfPc[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
  colour &= 15;
  return std::string("\x1b[") + (colour >= 8 ? "1" : "0") + ";3" + kAnsiOfPc[colour & 7] + "m";
}

void LocalScreen::SetColour(int colour) {
  if (handle_ != kNoHandle) pending_ += ColourSequence(colour);
}

void LocalScreen::ClearScreen() {
  if (handle_ != kNoHandle) pending_ += "\x1b[2J\x1b[H";
}

void LocalScreen::MoveCursor(int row, int column) {
  if (handle_ != kNoHandle)
    pending_ += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

void LocalScreen::CursorDown() {
  if (handle_ != kNoHandle) pending_ += "\x1b[B";
}

void LocalScreen::CursorLeft() {
  if (handle_ != kNoHandle) pending_ += "\x1b[D";
}

void LocalScreen::Flush() {
  size_t done = 0;
  while (handle_ != kNoHandle && done < pending_.size()) {
    const long n = WriteSome(pending_.data() + done, pending_.size() - done);
    if (n <= 0) break;  // the console is gone: its copy is dropped
    done += static_cast<size_t>(n);
  }
  pending_.clear();
}

}  // namespace vexa::platform
