// Keys from the caller's line and the local keyboard, and the number and word readers: what is
// echoed, what is kept, the bells, and a caller who leaves while typing.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "InputFixture.h"
#include "terminal/Input.h"
#include "terminal/Output.h"

namespace vexa::terminal {
namespace {

using testing::InputRun;
using namespace std::literals;

constexpr const char* kHint = "(Nine digits, please)\r\n";

// A number of 9 to 10 digits, unless a case asks for another fewest.
NumberRule Rule(int fewest = 9) {
  return NumberRule{"Nine digits, please", fewest, 10};
}

TEST(WaitForInputTest, OutsideAPauseBlocksWithoutIndicatorOrLimit) {
  InputRun r;
  r.host.KeyAt(3000, "k");
  EXPECT_EQ(WaitForInput(r.run.screen), 'k');
  EXPECT_EQ(r.host.output, "");
  EXPECT_EQ(r.host.timeouts, (std::vector<int>{-1, -1, -1}));
  EXPECT_FALSE(r.run.screen.input.LastKeyLocal);
  EXPECT_GT(r.host.flushes, 0) << "output is flushed before sleeping";
}

TEST(WaitForInputTest, LocalKeyboardIsReadOnlyInDoorMode) {
  {
    InputRun r;
    r.run.options.door = true;
    r.host.localKeys = {'L', platform::ExtendedKey(72)};
    r.host.Keys("R");
    EXPECT_EQ(WaitForInput(r.run.screen), 'L');
    EXPECT_TRUE(r.run.screen.input.LastKeyLocal);
    EXPECT_EQ(WaitForInput(r.run.screen),
              platform::ExtendedKey(72));  // one key, with its scan code
    EXPECT_TRUE(r.run.screen.input.LastKeyLocal);
    EXPECT_EQ(WaitForInput(r.run.screen), 'R');
    EXPECT_FALSE(r.run.screen.input.LastKeyLocal);
  }
  {
    // Without door the local keyboard is not asked for at all (so the platform never takes it).
    InputRun r;
    r.host.localKeys = {'L', 'M'};
    r.host.KeyAt(2000, "R");
    EXPECT_FALSE(LocalKeyPressed(r.run.screen));
    EXPECT_EQ(WaitForInput(r.run.screen), 'R');
    EXPECT_FALSE(r.run.screen.input.LastKeyLocal);
    EXPECT_EQ(r.host.localKeys.size(), 2u);
  }
}

TEST(WaitForInputTest, EndOfTheCallersInputEndsEveryWait) {
  InputRun r;
  r.run.options.door = true;
  r.host.remoteEndsWhenEmpty = true;
  r.host.Keys("a");
  EXPECT_EQ(WaitForInput(r.run.screen), 'a');
  EXPECT_FALSE(r.run.screen.input.CallerGone);
  // A key waiting on the local keyboard does not keep the run going once the line is gone.
  r.host.localKeys = {'L'};
  EXPECT_EQ(WaitForInput(r.run.screen), platform::kNoKey);
  EXPECT_TRUE(r.run.screen.input.CallerGone);
  EXPECT_EQ(WaitForInput(r.run.screen), platform::kNoKey);
  EXPECT_EQ(r.host.waits, 0);
  EXPECT_EQ(r.host.localKeys.size(), 1u);
}

TEST(AskNumberTest, KeepsTheDigitsAndChecksTheirCount) {
  struct Case {
    int minimum;
    std::string_view keys;
    const char* result;
    const char* shown;  // everything after the first hint
  };
  const Case cases[] = {
      {9, "0123-456 789\r", "0123456789", "Number: 0123-456 789\r\n"},
      {9, "12345\r123456789\r", "123456789",
       "Number: 12345\r\nThat number is too short!\r\n\r\n"
       "(Nine digits, please)\r\nNumber: 123456789\r\n"},
      {9, "12345678901\r1234567890\r", "1234567890",
       "Number: 12345678901\r\nThat number is too long!\r\n\r\n"
       "(Nine digits, please)\r\nNumber: 1234567890\r\n"},
      // A letter rings the bell and is not echoed; so do a backspace at the start and Escape.
      {3,
       "\b1a2\x1b"
       "3\r",
       "123", "Number: \a1\a2\a3\r\n"},
      {3, "12\b\b\b345\r", "345", "Number: 12\b \b\b \b\a345\r\n"},
      // Past the twelfth character a key is echoed but not kept: 1234567890 and then 12.
      {2, "1234567890123\r\b\b12\r", "12",
       "Number: 1234567890123\r\nThat number is too long!\r\n\r\n"
       "(Nine digits, please)\r\nNumber: \a\a12\r\n"},
      {3, "---- 123\r", "123", "Number: ---- 123\r\n"},
      // A NUL from the caller is one key of its own: a bell, and the 5 after it is kept.
      {3,
       "12\0"
       "53\r"sv,
       "1253", "Number: 12\a53\r\n"},
      {0, "\r", "", "Number: \r\n"},
  };
  for (const Case& c : cases) {
    InputRun r;
    r.host.Keys(c.keys);
    EXPECT_EQ(AskNumber(r.run.screen, "Number", Rule(c.minimum)), c.result) << c.keys;
    EXPECT_EQ(r.host.output, std::string(kHint) + c.shown) << c.keys;
    EXPECT_TRUE(r.host.remoteKeys.empty()) << c.keys;
  }
}

TEST(AskNumberTest, ColoursAndTheEchoOnTheLocalScreen) {
  InputRun r;
  r.run.screen.output.AnsiOn = true;
  r.run.options.door = true;
  r.run.screen.output.LocalCall = false;
  r.host.Keys("12x3456789\b9\r");
  EXPECT_EQ(AskNumber(r.run.screen, "Your number", NumberRule{"Full number", 9, 10}), "123456789");
  EXPECT_EQ(r.host.output,
            "\x1b[0;36m(Full number)\r\n\x1b[1;36mYour number: \x1b[0;32m12\a3456789\b \b9\r\n");
  EXPECT_EQ(r.host.local, "{3}(Full number)\r\n{11}Your number: {2}12\a3456789\b \b9\r\n");
}

TEST(AskNumberTest, AfterATimedPauseRanOutItWaitsWithoutLimit) {
  InputRun r;
  r.run.settings.Pause = 'E';
  r.run.settings.PauseWait = 2;
  PausePrompt(r.run.screen);
  const size_t pauseShown = r.host.output.size();
  r.host.timeouts.clear();
  r.host.KeyAt(r.host.monotonicMs + 60000, "123456789\r");
  EXPECT_EQ(AskNumber(r.run.screen, "Number", Rule()), "123456789");
  EXPECT_EQ(r.host.output.substr(pauseShown), std::string(kHint) + "Number: 123456789\r\n");
  for (int timeout : r.host.timeouts) EXPECT_EQ(timeout, -1);
}

TEST(ReadersTest, LoneNulFromTheCallerRingsTheBellAndKeepsTheNextKey) {
  // A telnet line sends NUL after a carriage return; the key typed later must not be taken for
  // the scan code of an extended key.
  struct Case {
    bool number;
    std::string_view first;  // waiting at once
    std::string_view later;  // typed a second later
    const char* result;
    const char* shown;
  };
  const Case cases[] = {
      {true, "12\0"sv, "53\r", "1253", "Number: 12\a53\r\n"},
      {false, "ab\0"sv, "cd\r", "abcd", "Password: ..\a..\r\n"},
  };
  for (const Case& c : cases) {
    InputRun r;
    r.host.Keys(c.first);
    r.host.KeyAt(1000, c.later);
    const std::string result =
        c.number ? AskNumber(r.run.screen, "Number", Rule(3)) : AskText(r.run.screen, "Password");
    EXPECT_EQ(result, c.result) << c.result;
    const std::string shown = r.host.output.substr(c.number ? std::string_view(kHint).size() : 0);
    EXPECT_EQ(shown, c.shown) << c.result;
  }
  // The second of two words typed over telnet: its first letter is kept.
  InputRun r;
  r.host.Keys("old\r\0"sv);
  r.host.KeyAt(1000, "new\r");
  EXPECT_EQ(AskText(r.run.screen, "Old"), "old");
  EXPECT_EQ(AskText(r.run.screen, "New"), "new");
  EXPECT_EQ(r.host.output, "Old: ...\r\nNew: \a...\r\n");
}

TEST(ReadersTest, LocalExtendedKeyIsRefusedAsAWhole) {
  InputRun r;
  r.run.options.door = true;
  r.host.localKeys = {'a', platform::ExtendedKey('H')};
  r.host.KeyAt(1000, "b\r");
  EXPECT_EQ(AskText(r.run.screen, "Password"), "ab");
  EXPECT_EQ(r.host.output, "Password: .\a.\r\n");
}

TEST(AskNumberTest, CallerLeavingWhileTypingGivesNoNumber) {
  InputRun r;
  r.host.remoteEndsWhenEmpty = true;
  r.host.Keys("0123456789");  // no Enter
  EXPECT_EQ(AskNumber(r.run.screen, "Number", Rule()), "");
  EXPECT_TRUE(r.run.screen.input.CallerGone);
  EXPECT_EQ(r.host.waits, 0);
}

TEST(AskTextTest, EchoesDotsAndKeepsTheWordAsTyped) {
  struct Case {
    std::string_view keys;
    const char* result;
    const char* echo;
  };
  const Case cases[] = {
      {"Pass1234\r", "Pass1234", "........"},
      {"ab!c d\r", "abcd", "..\a.\a."},
      {"\bab\b\r", "a", "\a..\b \b"},
      {"\xe9z\r", "z", "\a."},  // a PC character outside the word set
      // A NUL and then an H from the caller are two keys: the H is no scan code.
      {"a\0Hb\r"sv, "aHb", ".\a.."},
      {"abcdefghijKLMNOPQRST123\r", "abcdefghijKLMNOPQRST", "......................."},
      {"\r", "", ""},
  };
  for (const Case& c : cases) {
    InputRun r;
    r.host.Keys(c.keys);
    EXPECT_EQ(AskText(r.run.screen, "New password"), c.result) << c.keys;
    EXPECT_EQ(r.host.output, std::string("New password: ") + c.echo + "\r\n") << c.keys;
  }
}

TEST(AskTextTest, PromptColoursAndColumn) {
  InputRun r;
  r.run.screen.output.AnsiOn = true;
  r.host.Keys("secret\r");
  AskText(r.run.screen, "Password");
  EXPECT_EQ(r.host.output, "\x1b[0;36mPassword: \x1b[32m......\r\n");
  EXPECT_EQ(r.run.screen.output.LineCount, 1);
}

TEST(AskTextTest, CallerLeavingWhileTypingGivesNoWord) {
  InputRun r;
  r.host.remoteEndsWhenEmpty = true;
  r.host.Keys("secret");
  EXPECT_EQ(AskText(r.run.screen, "Password"), "");
  EXPECT_TRUE(r.run.screen.input.CallerGone);
  EXPECT_EQ(r.host.output, "Password: ......");
}

}  // namespace
}  // namespace vexa::terminal
