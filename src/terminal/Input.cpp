#include "terminal/Input.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/Platform.h"
#include "terminal/Output.h"
#include "terminal/Screen.h"

namespace vexa::terminal {

namespace {

constexpr std::string_view kNumberTyped = "0123456789- ";
constexpr std::string_view kNumberKept = "0123456789";
constexpr std::string_view kWordTyped =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kNumberMax = 12;
constexpr size_t kWordMax = 20;
// No clock reading gives this, so the first reading always counts as a change of second.
constexpr int kNoSecond = 99;

bool Contains(std::string_view set, int key) {
  return key > 0 && key < 256 && set.find(static_cast<char>(key)) != std::string_view::npos;
}

// How long to sleep so that the wait wakes just as the clock's second changes.
int MsToNextSecond(const platform::DateTime& now) {
  return std::clamp(1000 - now.hundredths * 10, 1, 1000);
}

// The caller's input is at its end: no key waits on the line and none will come.
bool CallerInputEnded(Screen& screen) {
  return !screen.platform.RemoteInputReady() && screen.platform.RemoteInputEnded();
}

// The caller's input is at its end and is not a caller's line at all: nobody to wait for.
bool InputUsedUp(Screen& screen) {
  return screen.platform.RemoteInputIsFile() && CallerInputEnded(screen);
}

void EraseLastTyped(Screen& screen) {
  Emit(screen, "\b \b", true);
}

void RingBell(Screen& screen) {
  Emit(screen, std::string(1, kBell), true);
}

// Reads keys up to Enter: a key of the accepted set is kept (up to maxKept of them; more are
// echoed but not kept) and echoed as itself or, hidden, as a dot; backspace takes the last one
// back; anything else (an extended key too) rings the bell. Empty once no key will come.
std::string ReadTypedLine(Screen& screen, std::string_view accepted, size_t maxKept, bool hidden) {
  std::string buffer;
  for (;;) {
    const int key = WaitForInput(screen);
    if (screen.input.NoAnswer()) return {};
    if (key == platform::kNoKey) continue;
    if (key == kCarriageReturn) return buffer;
    if (key == kBackspace && !buffer.empty()) {
      buffer.pop_back();
      EraseLastTyped(screen);
    } else if (Contains(accepted, key)) {
      if (buffer.size() < maxKept) buffer += static_cast<char>(key);
      Emit(screen, hidden ? std::string(".") : std::string(1, static_cast<char>(key)), true);
    } else {
      RingBell(screen);
    }
  }
}

}  // namespace

bool LocalKeyPressed(Screen& screen) {
  return screen.door && screen.platform.LocalKeyPressed();
}

bool RemoteInputReady(Screen& screen) {
  return screen.platform.RemoteInputReady();
}

int WaitForInput(Screen& screen) {
  InputState& in = screen.input;
  if (in.NoAnswer()) return platform::kNoKey;
  int last = kNoSecond;
  for (;;) {
    const bool watchClock = in.InPause && (screen.PauseTimer || in.CountdownOn);
    int timeoutMs = -1;
    if (watchClock) {
      const platform::DateTime now = screen.platform.Now();
      if (now.second != last) {
        if (in.CountdownOn) {
          --in.SecondsLeft;
          if (screen.PauseTimer) {
            ShowWorking(screen,
                        "or wait " + std::to_string(in.SecondsLeft) +
                            (in.SecondsLeft == 1 ? " second" : " seconds"),
                        true);
          }
        } else if (screen.PauseTimer) {
          ShowWorking(screen, "Waiting for input", screen.whyQuery);
        }
        last = now.second;
      }
      timeoutMs = MsToNextSecond(now);
    }
    // Once the caller's line has dropped the run is over, even for keys typed locally. Input
    // that was never a caller (a file) and is used up leaves nobody to wait for.
    if (CallerInputEnded(screen)) {
      if (screen.platform.RemoteInputIsFile()) {
        in.NoCaller = true;
      } else {
        in.CallerGone = true;
        // A pipe that ends looks the same as a caller who hangs up: the sysop is told, so a
        // cron job fed from a pipe shows why its later words did not run.
        TellSysop(screen,
                  "input ended: the caller's line (standard input) closed, taken as a hang-up; "
                  "no further command word runs (give a run without a caller </dev/null or a "
                  "file, not a pipe)");
      }
      break;
    }
    if (LocalKeyPressed(screen) || RemoteInputReady(screen)) break;
    if (in.CountdownOn && in.SecondsLeft <= 0) break;
    FlushOutput(screen);
    screen.platform.WaitForKeys(timeoutMs);
  }
  ClearWorking(screen);
  if (in.NoAnswer()) {
    in.LastKeyLocal = false;
    return platform::kNoKey;
  }
  in.LastKeyLocal = LocalKeyPressed(screen);
  if (in.LastKeyLocal) return screen.platform.ReadLocalKey();
  if (RemoteInputReady(screen)) return screen.platform.ReadRemoteKey();
  return platform::kNoKey;
}

void PausePrompt(Screen& screen) {
  if (screen.nopause) return;
  InputState& in = screen.input;
  // Without a caller the prompt is not shown at all: a report written from a cron job gets no
  // prompt and no erasure in it. The page count starts again as after an answered prompt.
  if (!in.NoAnswer() && InputUsedUp(screen)) in.NoCaller = true;
  if (in.NoAnswer()) {
    screen.output.LineCount = 0;
    return;
  }
  // A page pause reached while this prompt or its countdown is being written (the text wrapped
  // at the bottom line) is not shown: a second prompt would end this one's countdown.
  if (in.InPause) return;
  in.InPause = true;

  int expected = 0;
  std::string name;
  switch (screen.Pause) {
    case 'E':
      expected = kCarriageReturn;
      name = "ENTER";
      break;
    case 'S':
      expected = ' ';
      name = "SPACE";
      break;
    default:
      expected = 'A' + std::clamp(screen.platform.Random(26), 0, 25);
      name = std::string(1, static_cast<char>(expected));
  }

  std::string prompt = "Please press " + name + " to continue ";
  const int16_t wait = screen.PauseWait;
  if (wait > 0) {
    if (!screen.PauseTimer) {
      prompt += "or wait " + std::to_string(wait) + " second";
      if (wait > 1) prompt += "s";
    }
    // The count has one more than the wait, so the longest wait is kept from overflowing it.
    in.SecondsLeft = static_cast<int16_t>(std::min<int>(wait, INT16_MAX - 1) + 1);
    in.CountdownOn = true;
  }
  const std::string erase = Erasure(static_cast<int>(prompt.size()));

  for (;;) {
    Say(screen, 12, prompt);
    int key = WaitForInput(screen);
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    Say(screen, 12, erase);
    if (key == expected) break;
    if (in.CountdownOn && in.SecondsLeft <= 0) break;
    if (in.NoAnswer()) break;
  }

  screen.output.LineCount = 0;
  in.InPause = false;
  in.CountdownOn = false;
}

std::string AskNumber(Screen& screen, std::string_view prompt, const NumberRule& rule) {
  for (;;) {
    SayData(screen, 3, "(" + rule.hint + ")");
    NewLine(screen);
    Say(screen, 11, std::string(prompt) + ": ");
    Say(screen, 2, "");

    const std::string buffer = ReadTypedLine(screen, kNumberTyped, kNumberMax, false);
    if (screen.input.NoAnswer()) return {};
    NewLine(screen);

    std::string digits;
    for (char c : buffer) {
      if (Contains(kNumberKept, static_cast<unsigned char>(c))) digits += c;
    }
    const int length = static_cast<int>(digits.size());
    if (length < rule.fewest) {
      Say(screen, 12, "That number is too short!");
      NewLine(screen);
      NewLine(screen);
    } else if (length > rule.most) {
      Say(screen, 12, "That number is too long!");
      NewLine(screen);
      NewLine(screen);
    } else {
      return digits;
    }
  }
}

std::string AskText(Screen& screen, std::string_view prompt) {
  Say(screen, 3, std::string(prompt) + ": ");
  Say(screen, 2, "");
  const std::string buffer = ReadTypedLine(screen, kWordTyped, kWordMax, true);
  if (screen.input.NoAnswer()) return {};
  NewLine(screen);
  return buffer;
}

}  // namespace vexa::terminal
