// What a key is, whichever way it comes: bytes from the caller's line (a pipe, or a terminal
// through its decoder) and from the local keyboard, arriving together or one at a time; and
// input that is no caller at all (a file, /dev/null) running out, against a line that drops.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>

#include "InputFixture.h"
#include "app/ChatCommand.h"
#include "platform/KeyDecoder.h"
#include "platform/Platform.h"
#include "terminal/Chat.h"
#include "terminal/ChatWindow.h"
#include "terminal/Input.h"
#include "terminal/Output.h"

namespace vexa::terminal {
namespace {

using namespace std::literals;
using testing::InputRun;

enum class Source { kCallerPipe, kCallerTerminal, kLocalKeyboard };

const char* Name(Source source) {
  switch (source) {
    case Source::kCallerPipe:
      return "caller's pipe";
    case Source::kCallerTerminal:
      return "caller's terminal";
    default:
      return "local keyboard";
  }
}

// The keys a source gives for the bytes typed on it: a pipe's bytes as they are, a terminal's
// (the caller's, or the sysop's keyboard) through the platform's decoder.
std::deque<int> KeysOf(Source source, std::string_view bytes) {
  std::deque<int> keys;
  if (source == Source::kCallerPipe) {
    for (unsigned char c : bytes) keys.push_back(c);
    return keys;
  }
  platform::KeyDecoder decoder;
  decoder.Feed(bytes);
  decoder.Expire();
  while (decoder.HasKey()) keys.push_back(decoder.Take());
  return keys;
}

// Delivers the source's keys all at once, or one per wait (each typed after the one before was
// read).
class SourcePlatform : public testing::TimedKeysPlatform {
 public:
  SourcePlatform(Source source, bool together) : source_(source), together_(together) {}

  void Type(std::string_view bytes) {
    for (int key : KeysOf(source_, bytes)) pending_.push_back(key);
    if (together_) Arrive(pending_.size());
  }

  bool LocalKeyPressed() override { return !localKeys.empty(); }
  void WaitForKeys(int timeoutMs) override {
    TimedKeysPlatform::WaitForKeys(timeoutMs);
    Arrive(1);
  }
  bool Drained() const { return pending_.empty() && remoteKeys.empty() && localKeys.empty(); }

 private:
  void Arrive(size_t count) {
    for (; count > 0 && !pending_.empty(); --count) {
      (source_ == Source::kLocalKeyboard ? localKeys : remoteKeys).push_back(pending_.front());
      pending_.pop_front();
    }
  }
  Source source_;
  bool together_;
  std::deque<int> pending_;
};

struct SourceRun {
  SourcePlatform host;
  Run run{host, {}};
  SourceRun(Source source, bool together) : host(source, together) {
    run.screen.output.AnsiOn = false;
    run.screen.title = "T";
    run.options.door = source == Source::kLocalKeyboard;
    run.options.whyQuery = true;  // the plain chat without "door" for the caller's sources
    run.screen.output.LocalCall = true;
    run.caller.SessionRead = true;
    run.users.SysopNameLoaded = true;
    host.endsAtMs = 3600 * 1000;  // a test whose keys run out ends instead of waiting for ever
  }
};

TEST(KeysTest, EveryByteOfTheCallersLineIsOneKeyInTheReaderAndTheChat) {
  // A NUL (telnet sends one after Enter) never takes the key after it; a terminal's cursor key
  // is refused as one key, whatever letter its scan code would be.
  struct Case {
    Source source;
    std::string_view typed;
    const char* word;  // AskText's answer
    const char* echo;
  };
  const Case cases[] = {
      {Source::kCallerPipe, "a\0bc\r"sv, "abc", ".\a.."},
      {Source::kCallerTerminal, "a\0bc\r"sv, "abc", ".\a.."},
      {Source::kLocalKeyboard, "a\0bc\r"sv, "abc", ".\a.."},
      // A pipe's bytes are not decoded: the escape and "[" ring the bell, the "A" is a letter.
      {Source::kCallerPipe, "x\x1b[Ay\r", "xAy", ".\a\a.."},
      {Source::kCallerTerminal, "x\x1b[Ay\r", "xy", ".\a."},
      {Source::kLocalKeyboard, "x\x1b[Ay\r", "xy", ".\a."},
  };
  for (const Case& c : cases) {
    for (const bool together : {true, false}) {
      SCOPED_TRACE(std::string(Name(c.source)) + (together ? ", together" : ", apart"));
      SourceRun r(c.source, together);
      r.host.Type(c.typed);
      EXPECT_EQ(AskText(r.run.screen, "Word"), c.word);
      EXPECT_EQ(r.host.output, std::string("Word: ") + c.echo + "\r\n");
      EXPECT_TRUE(r.host.Drained());
      EXPECT_FALSE(r.run.screen.input.NoAnswer());
    }
  }
  // The plain chat, with a telnet caller's NULs among the letters: "b" and "d" are shown.
  for (const Source source :
       {Source::kCallerPipe, Source::kCallerTerminal, Source::kLocalKeyboard}) {
    for (const bool together : {true, false}) {
      SCOPED_TRACE(std::string(Name(source)) + (together ? ", together" : ", apart"));
      SourceRun r(source, together);
      r.host.Type("a\0bc\r\0de\x1a"sv);
      app::Chat(r.run);
      EXPECT_EQ(r.host.output,
                "T #135 - Start chatting...\r\nabc\r\nde\r\nT #135 - Chat complete\r\n\r\n");
      EXPECT_TRUE(r.host.Drained());
    }
  }
}

TEST(KeysTest, InputThatIsNoCallerRunsOutWithoutEndingTheRun) {
  // (standard input is a file, its keys) -> what is left: a file used up leaves nobody to wait
  // for, while the end of a caller's line is a hang-up.
  const std::string prompt = "Please press ENTER to continue ";
  const std::string once = prompt + testing::Rubout(prompt.size());
  struct Case {
    bool file;
    const char* keys;
    bool callerGone;
    bool noCaller;
    std::string shown;  // by the two prompts
  };
  const Case cases[] = {
      // Nobody to ask: once the file is used up the prompt is not even shown.
      {true, "", false, true, ""},
      {true, "\r", false, true, once},
      {false, "", true, false, once},
      {false, "\r", true, false, once + once},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file ? "file " : "pipe ") + (*c.keys ? "with Enter" : "empty"));
    InputRun r;
    r.host.remoteIsFile = c.file;
    r.host.remoteEndsWhenEmpty = true;
    r.run.settings.Pause = 'E';
    r.run.settings.PauseWait = 0;
    r.run.settings.PauseTimer = false;
    r.host.Keys(c.keys);
    PausePrompt(r.run.screen);  // answered by the Enter when there is one
    r.run.screen.output.LineCount = 23;
    PausePrompt(r.run.screen);
    EXPECT_EQ(r.host.output, c.shown);
    EXPECT_EQ(r.run.screen.output.LineCount, 0);  // the page count starts again as after an answer
    EXPECT_EQ(r.run.screen.input.CallerGone, c.callerGone);
    EXPECT_EQ(r.run.screen.input.NoCaller, c.noCaller);
    EXPECT_TRUE(r.run.screen.input.NoAnswer());
    EXPECT_FALSE(r.run.screen.input.InPause);
    EXPECT_EQ(r.host.waits, 0);
    // The readers give the empty answer at once, and say that it is none.
    EXPECT_EQ(AskText(r.run.screen, "Word"), "");
    EXPECT_EQ(AskNumber(r.run.screen, "Number", NumberRule{"Digits", 9, 10}), "");
    EXPECT_EQ(WaitForInput(r.run.screen), platform::kNoKey);
    EXPECT_EQ(r.host.waits, 0);
  }
}

TEST(KeysTest, AnswersFromAFileAreReadThenTheReadersGetNone) {
  InputRun r;
  r.host.remoteIsFile = true;
  r.host.remoteEndsWhenEmpty = true;
  // One number too short, then the file ends in the middle of the next.
  r.host.Keys("12345\r0123");
  EXPECT_EQ(AskNumber(r.run.screen, "Number", NumberRule{"Digits", 9, 10}), "");
  EXPECT_TRUE(r.run.screen.input.NoCaller);
  EXPECT_FALSE(r.run.screen.input.CallerGone);
  EXPECT_NE(r.host.output.find("That number is too short!"), std::string::npos);
  EXPECT_EQ(r.host.output.rfind("Number: 0123"), r.host.output.size() - 12) << r.host.output;
}

TEST(KeysTest, ChatEndsWhenAFileOfKeysRunsOut) {
  SourceRun r(Source::kCallerPipe, true);
  r.host.remoteIsFile = true;
  r.host.remoteEndsWhenEmpty = true;
  r.host.endsAtMs = -1;
  r.host.Type("hi");
  app::Chat(r.run);
  EXPECT_EQ(r.host.output, "T #135 - Start chatting...\r\nhi\r\nT #135 - Chat complete\r\n\r\n");
  EXPECT_TRUE(r.run.screen.input.NoCaller);
  EXPECT_FALSE(r.run.screen.input.CallerGone);
}

}  // namespace
}  // namespace vexa::terminal
