// The one seam between the program and its host: the caller's line, the local screen and
// keyboard, the clock, random numbers and the environment. The real host implements it in
// PosixPlatform; tests use a fake that captures bytes, scripts keys and steps the clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::platform {

// The system date and time as DOS reports them.
struct DateTime {
  int year = 1980;  // full year
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int weekday = 2;  // 0 = Sunday ... 6 = Saturday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

// A key read from one of the two keyboards. An extended key arrives as the character 0 and,
// at the next read, its scan code.
constexpr int kNoKey = -1;

class Platform {
 public:
  virtual ~Platform() = default;

  // Caller's line (standard output). Bytes are collected in one buffer and written out when
  // FlushOutput is called, before any wait for a key, and at exit.
  virtual void WriteOutput(std::string_view bytes) = 0;
  virtual void FlushOutput() = 0;

  // The local screen of door mode (the PC console). HasLocalScreen is false when there is none;
  // the other calls then do nothing.
  virtual bool HasLocalScreen() = 0;
  virtual void LocalWrite(std::string_view text) = 0;  // acts on CR, LF, backspace and bell
  virtual void LocalSetColour(int colour) = 0;         // PC text colour 0-15
  virtual void LocalClearScreen() = 0;
  virtual void LocalMoveCursor(int row, int column) = 0;
  virtual void LocalCursorDown() = 0;
  virtual void LocalCursorLeft() = 0;

  // The caller's keys (standard input). RemoteInputEnded turns true once the input is at its end
  // (end of file or a hang-up); no key will come after that.
  virtual bool RemoteInputReady() = 0;
  virtual int ReadRemoteKey() = 0;
  virtual bool RemoteInputEnded() = 0;

  // The local keyboard (door mode). Without one, LocalKeyPressed is always false; one whose
  // terminal is gone (end of file, hang-up) no longer counts, HasLocalKeyboard turns false.
  // It is taken (its terminal put in raw mode) on the first of these calls, not before.
  virtual bool HasLocalKeyboard() = 0;
  virtual bool LocalKeyPressed() = 0;
  virtual int ReadLocalKey() = 0;

  // Sleeps until a key may be waiting on either keyboard or timeoutMs has passed; a negative
  // timeout waits without limit. Never spins.
  virtual void WaitForKeys(int timeoutMs) = 0;

  // Clock: the date and time of day, and a monotonic millisecond count for pacing output.
  virtual DateTime Now() = 0;
  virtual int64_t MonotonicMs() = 0;

  // Random numbers: a value from 0 to range - 1, from a generator seeded from the clock.
  virtual void SeedRandom() = 0;
  virtual int Random(int range) = 0;

  // The process's environment block: entries "NAME=value" in their stored order.
  virtual const std::vector<std::string>& EnvironmentBlock() = 0;
};

}  // namespace vexa::platform
