// Door mode's local screen (the PC console) on the host: a terminal or a file, written through
// a buffer, with PC colours and cursor moves as ANSI sequences.
#pragma once

#include <string>
#include <string_view>

#include "platform/Charset.h"
#include "platform/HostHandle.h"

namespace vexa::platform {

class LocalScreen {
 public:
  LocalScreen() = default;
  LocalScreen(const LocalScreen&) = delete;
  LocalScreen& operator=(const LocalScreen&) = delete;
  ~LocalScreen();

  // Opens the device or file named by VEXA_CONSOLE (an empty value: no local screen), else the
  // console (/dev/tty; CONOUT$ on Windows).
  void Open(const char* consoleSetting);
  // The character set VEXA_CONSOLE_CHARSET gives: utf8 or cp437 whatever the screen is; auto
  // leaves what Open found (UTF-8 for a terminal under a UTF-8 locale).
  void SetCharset(Charset charset);
  bool IsOpen() const { return handle_ != kNoHandle; }
  bool IsTerminal() const { return terminal_; }
  // Whether PC characters are shown, and the keys read, as UTF-8: as SetCharset chose, else as
  // Open found.
  bool IsUtf8() const { return utf8_; }
  HostHandle Handle() const { return handle_; }

  void Write(std::string_view text);
  void SetColour(int colour);
  void ClearScreen();
  void MoveCursor(int row, int column);
  void CursorDown();
  void CursorLeft();
  void Flush();

  // The ANSI sequence that shows PC colour 0-15 (bright colours as bold).
  static std::string ColourSequence(int colour);

 private:
  // The host's part: the bytes written at once (fewer, or -1 when the console is gone), and
  // the close.
  long WriteSome(const char* bytes, size_t size);
  void CloseDevice();

  HostHandle handle_ = kNoHandle;
  bool terminal_ = false;
  bool utf8_ = false;
  std::string pending_;
};

}  // namespace vexa::platform
