// Reading GT.LOG line by line: line ends, the header, long lines, block edges, "lastbit".
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "CallLogFixture.h"
#include "calllog/CallLogReader.h"
#include "platform/FileWrites.h"

namespace vexa::calllog {
namespace {

using testing::CallLogRun;

// Every line delivered after the header, and whether the end came with the last one.
std::vector<std::string> ReadAll(CallLogRun& r, bool* endWithLast = nullptr) {
  CallLogReader reader(*r.run);
  reader.Open();
  std::vector<std::string> lines;
  bool atEnd = reader.Done();
  while (!atEnd) lines.emplace_back(reader.NextLogLine(atEnd));
  if (endWithLast != nullptr) *endWithLast = atEnd;
  std::string past(reader.NextLogLine(atEnd));
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(past, "");
  reader.Close();
  return lines;
}

TEST(CallLogReaderTest, LineEndsHeaderAndTheLastLine) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::string head = "LOG STARTED: 12-20-94\r\n";
  const std::vector<Case> cases = {
      {head + "A\r\nB\r\n", {"A", "B"}},
      {head + "A\r\nB", {"A", "B"}},  // a last line without its CR LF keeps its characters
      {"LOG STARTED:\rA\rB\r", {"A", "B"}},
      {"LOG STARTED:\nA\nB\n", {"A", "B"}},
      {head + "A\r\n\r\nB\r\n", {"A", "", "B"}},
      {head + "A\n\r\nB\r\n", {"A", "", "B"}},
      {"one\r\nLOG STARTED: x\r\nA\r\n", {"A"}},
      {"1\r\n2\r\n3\r\n4\r\n5\r\n", {"4", "5"}},  // no header word: three lines go
      {"LOG  STARTED: x\r\n2\r\n3\r\n4\r\n", {"4"}},
      {head + "tab\there\x1a and\x01on\r\n", {"tab\there\x1a and\x01on"}},
      {std::string("LOG STARTED:\r\nNUL\0in\r\n", 22), {std::string("NUL\0in", 6)}},
  };
  for (const Case& c : cases) {
    CallLogRun r;
    r.bbs.Write("GT.LOG", c.bytes);
    bool endWithLast = false;
    EXPECT_EQ(ReadAll(r, &endWithLast), c.lines) << c.bytes;
    EXPECT_TRUE(endWithLast) << c.bytes;
  }
}

TEST(CallLogReaderTest, TinyLogsHoldNoLines) {
  for (const std::string bytes : {"", "A", "\r\n", "AB\r", "ABC"}) {
    CallLogRun r;
    r.bbs.Write("GT.LOG", bytes);
    EXPECT_TRUE(ReadAll(r).empty()) << bytes;
  }
}

TEST(CallLogReaderTest, LongLinesAreCutAndBlockEdgesLoseNothing) {
  CallLogRun r;
  const std::string huge(3 * 1024 * 1024, 'x');  // spans several read blocks
  const size_t edge = LogLines::kBlockSize;
  std::string bytes = "LOG STARTED:\r\n";
  // A line across the first block edge, and a CR LF split by the second.
  const std::string across = "12-20 10:00 ANSWER 2400 Jane Caller";
  bytes += std::string(edge - bytes.size() - 10, 'p') + "\r\n";
  bytes += across + "\r\n";
  bytes += std::string(2 * edge - bytes.size() - 1, 'q') + "\r\nafter\r\n";
  bytes += std::string(300, 'a') + "\r\n" + huge + "\r\n";
  r.bbs.Write("GT.LOG", bytes);
  const std::vector<std::string> lines = ReadAll(r);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], std::string(255, 'p'));
  EXPECT_EQ(lines[1], across);
  EXPECT_EQ(lines[2].size(), 255u);
  EXPECT_EQ(lines[3], "after");
  EXPECT_EQ(lines[4], std::string(255, 'a'));
  EXPECT_EQ(lines[5], std::string(255, 'x'));
}

TEST(CallLogReaderTest, LastbitReadsAboutTheLast16Kb) {
  // Lines of 100 bytes (98 and CR LF) after a header of the same length.
  auto logOf = [](size_t lines) {
    std::string bytes = "LOG STARTED: " + std::string(85, '-') + "\r\n";
    for (size_t i = 1; bytes.size() < lines * 100; ++i) {
      std::string line = std::to_string(i);
      bytes += line + std::string(98 - line.size(), '.') + "\r\n";
    }
    return bytes;
  };
  {
    CallLogRun r({"lastbit"});
    r.run->options.lastbit = true;
    r.bbs.Write("GT.LOG", logOf(400));  // 40,000 bytes: the jump lands at byte 23,680
    const std::vector<std::string> lines = ReadAll(r);
    ASSERT_FALSE(lines.empty());
    // Byte 23,680 is inside line 236 (bytes 23,600-23,699), whose rest is dropped.
    EXPECT_EQ(lines.front().substr(0, 4), "237.");
    EXPECT_EQ(lines.back().substr(0, 4), "399.");
  }
  {
    CallLogRun r;
    r.run->options.lastbit = true;
    std::string bytes = logOf(328).substr(0, 32768 - 2) + "\r\n";
    r.bbs.Write("GT.LOG", bytes);  // exactly 32,768 bytes: read whole
    EXPECT_EQ(ReadAll(r).front().substr(0, 2), "1.");
  }
}

TEST(CallLogReaderTest, LinesAddedWhileReadingWaitForTheNextRun) {
  CallLogRun r;
  r.Log({"first", "second"});
  CallLogReader reader(*r.run);
  reader.Open();
  ASSERT_FALSE(platform::AppendToFile(r.run->paths, r.run->bbs.CallLogPath, "third\r\n"));
  bool atEnd = false;
  EXPECT_EQ(reader.NextLogLine(atEnd), "first");
  EXPECT_FALSE(atEnd);
  EXPECT_EQ(reader.NextLogLine(atEnd), "second");
  EXPECT_TRUE(atEnd);
  reader.Close();
}

TEST(CallLogReaderTest, ALogCutShortWhileReadEndsWhereItStops) {
  CallLogRun r;
  r.Log({"first", std::string(2 * 1024 * 1024, 'z'), "third"});
  CallLogReader reader(*r.run);
  reader.Open();
  bool atEnd = false;
  EXPECT_EQ(reader.NextLogLine(atEnd), "first");
  ASSERT_EQ(truncate(r.bbs.File("GT.LOG").c_str(), 100), 0);
  int guard = 0;
  while (!atEnd && ++guard < 10) reader.NextLogLine(atEnd);
  EXPECT_TRUE(atEnd);
  reader.Close();
}

TEST(CallLogReaderTest, TheIndicatorTurnsEveryHundredthLine) {
  CallLogRun r;
  r.run->options.nowork = false;
  r.run->screen.output.AnsiOn = false;
  std::vector<std::string> lines(250, "x");
  r.Log(lines);
  ReadAll(r);
  // Lines 0, 100 and 200 of the 251 read (header included), and one look past the end.
  EXPECT_EQ(r.host.output, "|\b \b/\b \b-\b \b");
}

}  // namespace
}  // namespace vexa::calllog
