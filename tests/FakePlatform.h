// A platform for unit tests: captures the caller's bytes and the local screen, feeds scripted
// keys, and stands the clock still except where a wait steps it forward.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace vexa::testing {

class FakePlatform : public platform::Platform {
 public:
  // What the caller received, and what the local screen showed (colours as "{c}", moves as
  // "{row,col}", clears as "{clear}", down as "{down}", left as "{left}").
  std::string output;
  std::string local;
  bool hasLocalScreen = true;
  bool hasLocalKeyboard = true;
  std::deque<int> remoteKeys;
  std::deque<int> localKeys;
  bool remoteEndsWhenEmpty = false;  // the caller's input ends once the scripted keys are used
  bool remoteIsFile = false;         // standard input is a file, not a caller's line
  platform::DateTime now{1995, 5, 21, 0, 9, 7, 0, 0};
  int64_t monotonicMs = 0;
  int waits = 0;
  std::vector<int> randomValues;  // returned in turn by Random, then 0
  std::vector<std::string> environment;
  bool outputIsFile = false;
  bool outputIsTerminal = false;
  std::vector<std::string> sysopLines;  // standard error, a line each
  int flushes = 0;

  void WriteOutput(std::string_view bytes) override { output.append(bytes); }
  void FlushOutput() override { ++flushes; }
  bool OutputIsFile() override { return outputIsFile; }
  bool OutputIsTerminal() override { return outputIsTerminal; }
  void SysopLine(std::string_view line) override { sysopLines.emplace_back(line); }
  bool HasLocalScreen() override { return hasLocalScreen; }
  void LocalWrite(std::string_view text) override {
    if (hasLocalScreen) local.append(text);
  }
  void LocalSetColour(int colour) override { Mark("{" + std::to_string(colour) + "}"); }
  void LocalClearScreen() override { Mark("{clear}"); }
  void LocalMoveCursor(int row, int column) override {
    Mark("{" + std::to_string(row) + "," + std::to_string(column) + "}");
  }
  void LocalCursorDown() override { Mark("{down}"); }
  void LocalCursorLeft() override { Mark("{left}"); }

  bool RemoteInputReady() override { return !remoteKeys.empty(); }
  int ReadRemoteKey() override {
    if (remoteKeys.empty()) return platform::kNoKey;
    int key = remoteKeys.front();
    remoteKeys.pop_front();
    return key;
  }
  bool RemoteInputEnded() override { return remoteEndsWhenEmpty && remoteKeys.empty(); }
  bool RemoteInputIsFile() override { return remoteIsFile; }
  bool HasLocalKeyboard() override { return hasLocalKeyboard; }
  bool LocalKeyPressed() override { return !localKeys.empty(); }
  int ReadLocalKey() override {
    if (localKeys.empty()) return platform::kNoKey;
    int key = localKeys.front();
    localKeys.pop_front();
    return key;
  }

  // A wait steps the clock by its timeout (a blocking wait by one second), so countdowns run
  // without real time passing.
  void WaitForKeys(int timeoutMs) override {
    ++waits;
    StepMs(timeoutMs < 0 ? 1000 : timeoutMs);
  }
  platform::DateTime Now() override { return now; }
  int64_t MonotonicMs() override { return monotonicMs; }
  void SeedRandom() override {}
  int Random(int range) override {
    int value = nextRandom < randomValues.size() ? randomValues[nextRandom++] : 0;
    return range > 0 ? value % range : 0;
  }
  const std::vector<std::string>& EnvironmentBlock() override { return environment; }

  // Moves both clocks on; the date-time clock's hundredths move with it, so a wait to the next
  // change of second gets there.
  void StepMs(int ms) {
    monotonicMs += ms;
    int inSecond = now.hundredths * 10 + subHundredthMs + ms;
    while (inSecond >= 1000) {
      inSecond -= 1000;
      if (++now.second == 60) {
        now.second = 0;
        if (++now.minute == 60) {
          now.minute = 0;
          now.hour = (now.hour + 1) % 24;
        }
      }
    }
    now.hundredths = inSecond / 10;
    subHundredthMs = inSecond % 10;
  }

  void Keys(std::string_view typed) {
    for (unsigned char c : typed) remoteKeys.push_back(c);
  }

 private:
  void Mark(const std::string& mark) {
    if (hasLocalScreen) local += mark;
  }
  size_t nextRandom = 0;
  int subHundredthMs = 0;  // the milliseconds below the clock's hundredths
};

}  // namespace vexa::testing
