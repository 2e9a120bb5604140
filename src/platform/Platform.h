// The one seam between the program and its host: the caller's line, the local screen and
// keyboard, the clock, random numbers and the environment. The real host implements it in
// posix/PosixPlatform or win32/WinPlatform; tests use a fake that captures bytes, scripts keys
// and steps the clock.
#pragma once

#include <cstdint>
#include <cstdio>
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

// A key read from one of the two keyboards: a PC character 0-255, or an extended key. On the PC
// an extended key (a cursor or function key) comes as the character 0 and then its scan code;
// here it is one value, kExtendedKey + the scan code, so that it can never be split from its
// scan code nor take the key typed after it. Only the local keyboard and a terminal's escape
// sequences make extended keys: a byte from the caller's line is always one key, a NUL the key 0.
constexpr int kNoKey = -1;
constexpr int kExtendedKey = 256;
constexpr int ExtendedKey(int scanCode) {
  return kExtendedKey + scanCode;
}

class Platform {
 public:
  virtual ~Platform() = default;

  // Caller's line (standard output). Bytes are collected in one buffer and written out when
  // FlushOutput is called, before any wait for a key, and at exit.
  virtual void WriteOutput(std::string_view bytes) = 0;
  virtual void FlushOutput() = 0;
  // What standard output is: a regular file (a bulletin written for later) or a terminal (a
  // screen someone watches). Neither, by default: a pipe, a socket, a platform without one.
  virtual bool OutputIsFile() { return false; }
  virtual bool OutputIsTerminal() { return false; }

  // One plain line for the sysop, on standard error (cron mail, a door's log): every problem
  // the caller is shown also goes there, with the host path. Nothing of it reaches the caller's
  // output.
  virtual void SysopLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  // Door mode (the "door" word): standard output is a caller's line even when it is a pipe or a
  // terminal, so a write that makes no progress for the host's limit counts as the line dropped
  // (as a hang-up). Without door mode only a socket is watched so: a pipe or terminal is then
  // the sysop's own, a pager that may pause as long as it likes.
  virtual void SetDoorMode(bool) {}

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
  // (end of file, a hang-up, an error that lasts); no key will come after that.
  virtual bool RemoteInputReady() = 0;
  virtual int ReadRemoteKey() = 0;
  virtual bool RemoteInputEnded() = 0;
  // True when standard input is no caller's line at all: /dev/null or a regular file (a cron
  // job, a file of answers). Its end is then not a caller who hung up but input used up: there
  // is nobody to wait for, yet the run goes on. A pipe, a socket or a terminal is a caller's
  // line; its end is a hang-up. (A platform with no standard input of its own says false.)
  virtual bool RemoteInputIsFile() { return false; }

  // The local keyboard (door mode). Without one, LocalKeyPressed is always false; one whose
  // terminal is gone (end of file, hang-up) no longer counts, HasLocalKeyboard turns false.
  // It is taken (its terminal put in raw mode) on the first of these calls, not before.
  virtual bool HasLocalKeyboard() = 0;
  virtual bool LocalKeyPressed() = 0;
  virtual int ReadLocalKey() = 0;

  // Sleeps until a key may be waiting on either keyboard, an input ends, or timeoutMs has passed;
  // a negative timeout waits without limit. Never spins: an error on a source is retried after
  // a pause, and one that lasts ends that source (the caller's line as a hang-up).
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
