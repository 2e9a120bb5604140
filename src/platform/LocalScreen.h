// Door mode's local screen (the PC console) on the host: a terminal or a file, written through
// a buffer, with PC colours and cursor moves as ANSI sequences.
#pragma once

#include <string>
#include <string_view>

namespace vexa::platform {

class LocalScreen {
 public:
  LocalScreen() = default;
  LocalScreen(const LocalScreen&) = delete;
  LocalScreen& operator=(const LocalScreen&) = delete;
  ~LocalScreen();

  // Opens the device named by VEXA_CONSOLE (an empty value: no local screen), else /dev/tty.
  void Open(const char* consoleSetting);
  bool IsOpen() const { return fd_ >= 0; }
  bool IsTerminal() const { return terminal_; }
  // A terminal under a UTF-8 locale: PC characters are shown, and its keys read, as UTF-8.
  bool IsUtf8() const { return utf8_; }
  int Fd() const { return fd_; }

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
  int fd_ = -1;
  bool terminal_ = false;
  bool utf8_ = false;
  std::string pending_;
};

}  // namespace vexa::platform
