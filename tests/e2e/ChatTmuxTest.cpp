// The chat in a real terminal: vexa runs in door mode in a tmux pane of 80 x 25, whose terminal
// is the sysop's local screen and keyboard; the caller's keys come through a FIFO on standard
// input and the caller's screen bytes go to a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CallerText.h"
#include "TempDir.h"
#include "UserRecord.h"

namespace vexa::testing {
namespace {

// The PC's frame characters as the UTF-8 pane shows them.
const std::string kH = "\xE2\x94\x80";
const std::string kV = "\xE2\x94\x82";
const std::string kTopLeft = "\xE2\x94\x8C";
const std::string kTopRight = "\xE2\x94\x90";
const std::string kBottomLeft = "\xE2\x94\x94";
const std::string kBottomRight = "\xE2\x94\x98";
const std::string kMarker = "\xE2\x99\xA6";

std::string CommandOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    pclose(pipe);
  }
  return output;
}

// One tmux server on a private socket, killed when the test ends.
class Tmux {
 public:
  Tmux()
      : socket_("vexa-test-" + std::to_string(getpid())),
        base_("tmux -u -f /dev/null -L " + socket_) {}
  ~Tmux() {
    std::string socket = CommandOutput(base_ + " display-message -p '#{socket_path}' 2>/dev/null");
    while (!socket.empty() && socket.back() == '\n') socket.pop_back();
    Run("kill-server");
    if (!socket.empty()) unlink(socket.c_str());  // the server leaves its socket file behind
  }
  int Run(const std::string& arguments) const {
    return std::system((base_ + " " + arguments + " >/dev/null 2>&1").c_str());
  }
  const std::string& Socket() const { return socket_; }
  void SendText(const std::string& text, const std::string& pane = "chat") const {
    Run("send-keys -t " + pane + " -l '" + text + "'");
  }
  void SendKey(const std::string& key, const std::string& pane = "chat") const {
    Run("send-keys -t " + pane + " " + key);
  }
  // The pane's rows, from row 1.
  std::vector<std::string> Rows(const std::string& pane = "chat") const {
    const std::string text = CommandOutput(base_ + " capture-pane -p -t " + pane + " 2>/dev/null");
    std::vector<std::string> rows(2);  // rows[0] stands for no row, so rows[r] is row r
    for (char c : text) {
      if (c == '\n') {
        rows.emplace_back();
      } else {
        rows.back() += c;
      }
    }
    rows.resize(26);
    return rows;
  }

 private:
  std::string socket_;
  std::string base_;
};

bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

// A window's text row as the pane shows it: the frame's sides around 76 columns.
std::string TextRow(const std::string& text) {
  return " " + kV + text +
         std::string(76 - (text.size() - (text.find(kMarker) != std::string::npos ? 2 : 0)), ' ') +
         kV;
}

TEST(ChatTmux, SysopAndCallerChatInTwoFramedWindows) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux not installed";

  TempDir bbs;
  bbs.Write("GT.CNF", "LO " + bbs.path() + "\r\nSM " + bbs.path() + "\r\nCM 1\r\n");
  bbs.Write("SYSOP.BBS", "Board\r\nCity\r\nSam Sysop\r\n");
  bbs.Write("GTUSER.BBS", "B John Smith x 2400 ANSI y 45 60 9:30\r\n");
  bbs.Write("USER.CTL", UserFile({{.name = "Ann Other", .location = "Elsewhere", .number = 1},
                                  {.name = "John Smith", .location = "Testville", .number = 2}}));
  const std::string fifo = bbs.File("caller.in");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Held open for reading and writing, so the caller's line stays up until the test closes it.
  const int callerLine = open(fifo.c_str(), O_RDWR);
  ASSERT_GE(callerLine, 0);
  auto callerTypes = [callerLine](const std::string& keys) {
    ASSERT_EQ(write(callerLine, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  };

  Tmux tmux;
  const std::string program = "cd " + bbs.path() + " && env -i PATH=/usr/bin:/bin TERM=screen " +
                              "LC_ALL=C.UTF-8 GTPATH=" + bbs.path() + " " + VEXA_BINARY +
                              " door chat <" + fifo + " >" + bbs.File("caller.out") + " 2>" +
                              bbs.File("caller.err") + "; echo \\$? >" + bbs.File("rc") +
                              "; sleep 60";
  ASSERT_EQ(tmux.Run("new-session -d -s chat -x 80 -y 25 \"" + program + "\""), 0);

  std::vector<std::string> rows;
  auto showing = [&](int row, const std::string& text) {
    return [&, row, text] {
      rows = tmux.Rows();
      return rows[row].find(text) != std::string::npos;
    };
  };
  ASSERT_TRUE(WaitFor(showing(24, "Control-R Redraw screen"))) << tmux.Rows()[1];

  // The two frames with their titles.
  EXPECT_EQ(rows[1].rfind("Quendry's GT utility #135 - Chat", 0), 0u) << rows[1];
  EXPECT_EQ(rows[2],
            " " + kTopLeft + kH + "Sam Sysop" + Times(kH, 51) + "Quendry's Lair" + kH + kTopRight);
  EXPECT_EQ(rows[12], " " + kBottomLeft + Times(kH, 76) + kBottomRight);
  EXPECT_EQ(rows[13],
            " " + kTopLeft + kH + "John Smith" + Times(kH, 55) + "Testville" + kH + kTopRight);
  EXPECT_EQ(rows[23], " " + kBottomLeft + Times(kH, 76) + kBottomRight);
  EXPECT_EQ(rows[3], TextRow(kMarker));
  EXPECT_EQ(rows[14], TextRow(kMarker));

  // Each side types into its own window; a full line wraps its last word.
  tmux.SendText("Hello caller");
  tmux.SendKey("Enter");
  const std::string seventy(70, 'a');
  tmux.SendText(seventy + " wrapped");
  callerTypes("Hi sysop\r");
  ASSERT_TRUE(WaitFor(showing(5, "wrapped"))) << rows[5];
  ASSERT_TRUE(WaitFor(showing(15, kMarker)));
  EXPECT_EQ(rows[3], TextRow("Hello caller"));
  EXPECT_EQ(rows[4], TextRow(seventy));
  EXPECT_EQ(rows[5], TextRow("wrapped" + kMarker));
  EXPECT_EQ(rows[14], TextRow("Hi sysop"));

  // Ten more lines from the caller scroll the first ones out of the lower window.
  for (int i = 1; i <= 10; ++i) callerTypes("line" + std::to_string(i) + "\r");
  ASSERT_TRUE(WaitFor(showing(21, "line10"))) << rows[21];
  for (int i = 1; i <= 8; ++i)
    EXPECT_EQ(rows[13 + i], TextRow("line" + std::to_string(i + 2))) << i;
  EXPECT_EQ(rows[22], TextRow(kMarker));
  EXPECT_EQ(rows[3], TextRow("Hello caller"));  // the upper window is untouched

  // Ctrl-R redraws from the windows' memory; the caller's Ctrl-Z does not end the chat.
  tmux.Run("send-keys -t chat C-r");
  callerTypes("\x1a");
  callerTypes("!");
  ASSERT_TRUE(WaitFor(showing(22, "!")));
  EXPECT_EQ(rows[5], TextRow("wrapped" + kMarker));
  EXPECT_EQ(rows[21], TextRow("line10"));
  EXPECT_EQ(rows[13],
            " " + kTopLeft + kH + "John Smith" + Times(kH, 55) + "Testville" + kH + kTopRight);

  // Ctrl-Z at the local keyboard ends it.
  tmux.Run("send-keys -t chat C-z");
  ASSERT_TRUE(WaitFor([&] { return bbs.Exists("rc") && !bbs.Read("rc").empty(); }));
  EXPECT_EQ(bbs.Read("rc"), "0\n");
  ASSERT_TRUE(WaitFor(showing(1, "Chat complete"))) << rows[1];
  EXPECT_EQ(rows[1].rfind("Quendry's GT utility #135 - Chat complete", 0), 0u) << rows[1];
  EXPECT_EQ(rows[3].find_first_not_of(' '), std::string::npos);  // the frames are cleared
  close(callerLine);

  // The caller's own screen got the frame in PC characters and the cursor moves.
  const std::string out = bbs.Read("caller.out");
  EXPECT_EQ(bbs.Read("caller.err"), "");
  for (const std::string& piece :
       {std::string("\x1b[2;3H"), std::string("\x1b[2;2H\xDA"), std::string("\x1b[D\x1b[B\xB3"),
        std::string("\x1b[D\x1b[B\xC0") + std::string(76, '\xC4') + "\xD9",
        std::string("\xC4John Smith\xC4"), std::string("\xC4Testville\xC4\xBF"),
        std::string("\x1b[24;80H"), std::string("\x1b[14;4H\x1b[32mi"), std::string("\x1b[5;3H"),
        std::string("\x1b[4;74H     "), std::string("Chat complete")}) {
    EXPECT_NE(out.find(piece), std::string::npos) << piece;
  }
  size_t clears = 0;
  for (size_t at = out.find("\x1b[2J"); at != std::string::npos; at = out.find("\x1b[2J", at + 1))
    ++clears;
  EXPECT_EQ(clears, 3u);  // drawn, redrawn by Ctrl-R, cleared at the end
  // Each clear sends the cursor home as well, as terminals other than DOS's need.
  size_t homes = 0;
  for (size_t at = out.find("\x1b[2J\x1b[H"); at != std::string::npos;
       at = out.find("\x1b[2J\x1b[H", at + 1))
    ++homes;
  EXPECT_EQ(homes, 3u);
}

// The demo script: sysop and caller in two panes of one tmux session, the caller's pane a raw
// terminal of its own that shows what vexa sends the caller (UTF-8 there, as the pane shows it).
// The caller's pane has written two lines before the chat starts, so its cursor is not at the
// top: the heading must still stand on row 1 from column 1, before the chat and after it.
TEST(ChatTmux, TheDemoScriptOpensTheChatForSysopAndCaller) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux not installed";
  Tmux tmux;
  std::string bbs = CommandOutput(std::string("VEXA=") + VEXA_BINARY + " " + VEXA_SOURCE_DIR +
                                  "/scripts/chat-demo.sh --detached " + tmux.Socket());
  while (!bbs.empty() && bbs.back() == '\n') bbs.pop_back();
  ASSERT_EQ(bbs.rfind("/tmp/vexa-chat.", 0), 0u) << bbs;
  struct RemoveCopy {
    std::string path;
    ~RemoveCopy() { std::filesystem::remove_all(path); }
  } removeCopy{bbs};

  const std::string sysop = "chat:0.0";
  const std::string caller = "chat:0.1";
  std::vector<std::string> rows;
  auto showing = [&](const std::string& pane, int row, const std::string& text) {
    return [&, pane, row, text] {
      rows = tmux.Rows(pane);
      return rows[row].find(text) != std::string::npos;
    };
  };
  const std::string heading = "Quendry's GT utility #135 - Chat";
  for (const std::string& pane : {sysop, caller}) {
    ASSERT_TRUE(WaitFor(showing(pane, 24, "Control-R Redraw screen"))) << pane;
    EXPECT_EQ(rows[1].rfind(heading, 0), 0u) << pane << ": " << rows[1];
    EXPECT_EQ(rows[13],
              " " + kTopLeft + kH + "Jane Caller" + Times(kH, 55) + "Demotown" + kH + kTopRight)
        << pane;
  }

  tmux.SendText("Hello sysop", caller);
  tmux.SendKey("Enter", caller);
  tmux.SendText("Hi caller", sysop);
  for (const std::string& pane : {sysop, caller}) {
    ASSERT_TRUE(WaitFor(showing(pane, 3, "Hi caller"))) << pane;
    ASSERT_TRUE(WaitFor(showing(pane, 15, kMarker))) << pane;
    EXPECT_EQ(rows[14], TextRow("Hello sysop")) << pane;
  }

  // Ctrl-Z in the caller's pane is only a key; in the sysop's it ends the chat.
  tmux.SendKey("C-z", caller);
  tmux.SendKey("C-z", sysop);
  ASSERT_TRUE(WaitFor(showing(sysop, 4, "Chat over (exit code 0)"))) << rows[4];
  for (const std::string& pane : {sysop, caller}) {
    ASSERT_TRUE(WaitFor(showing(pane, 1, "Chat complete"))) << pane;
    EXPECT_EQ(rows[1].rfind(heading + " complete", 0), 0u) << pane << ": " << rows[1];
  }
}

}  // namespace
}  // namespace vexa::testing
