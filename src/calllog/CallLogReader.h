// GT.LOG delivered line by line. A line ends at a carriage return, a CR LF pair or a line feed,
// and at most 255 characters of it are kept. The log is read in large blocks and line ends
// are found with memchr. LogLines reads one range of the file; CallLogReader is the whole
// log as a pass reads it: header lines skipped at open, with "lastbit" only about the last
// 16 KB, and the working indicator turned every hundredth line.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileReaders.h"

namespace vexa::calllog {
struct CallLogRun;
}

namespace vexa::calllog {

constexpr size_t kLogLineMax = 255;

// The lines of bytes [start, end) of an open log; start is the first byte of a line.
class LogLines {
 public:
  // Under the allocator's threshold for a mapping of its own, so the blocks of the ranges read one
  // after another reuse the same memory instead of faulting in fresh pages each time.
  static constexpr size_t kBlockSize = size_t{64} << 10;

  LogLines(platform::SharedFile& file, int64_t start, int64_t end, bool endIsLogEnd,
           size_t blockSize = kBlockSize);
  // The next line; atEnd tells that the log's end was reached with it. The text stays valid
  // until the next call. Past the range: an empty line (atEnd when the range ends the log).
  std::string_view Next(bool& atEnd);
  bool Done() const { return position_ >= end_; }
  int64_t Position() const { return position_; }
  int64_t LineStart() const { return lineStart_; }  // where the line last returned began
  int64_t LinesRead() const { return lines_; }
  // The spaces of the first 64 bytes of the line last returned, when they were found with its
  // end (bit i: byte i is a space or lies past the line's end); false when they were not.
  bool LineSpaces(uint64_t& spaces) const {
    spaces = spaces_;
    return spacesKnown_;
  }
  // Moves to a byte offset (the start of a line) within the range.
  void MoveTo(int64_t position);
  // The byte at an offset of the range, read directly when it is not in the block held.
  bool PeekByte(int64_t offset, char& byte);

 private:
  bool Fill();
  platform::SharedFile& file_;
  // Not cleared when made: only the bytes read into it are looked at.
  std::unique_ptr<char[]> buffer_;
  size_t bufferSize_;
  int64_t bufferStart_ = 0;  // file offset of buffer_[0]
  size_t bufferLength_ = 0;
  int64_t position_;  // offset of the next byte to deliver
  int64_t end_;       // offset just past the last byte to deliver
  bool endIsLogEnd_;
  int64_t lineStart_ = 0;
  int64_t lines_ = 0;
  uint64_t spaces_ = 0;
  bool spacesKnown_ = false;
  std::string scratch_;
};

class CallLogReader {
 public:
  static constexpr int64_t kTailSpan = 16384;
  static constexpr int64_t kTailThreshold = 32768;
  static constexpr int64_t kRecordSize = 128;

  explicit CallLogReader(CallLogRun& run) : run_(run) {}

  // Opens GT.LOG (CallLogPath) and positions the reader at the first line to report. The size
  // seen now bounds the pass: lines the BBS appends meanwhile are left for the next run.
  void Open();
  // The next line; atEnd tells that it is the last (it is still a real line). After the end,
  // an empty line with atEnd.
  std::string_view NextLogLine(bool& atEnd);
  std::string_view Next(bool& atEnd) { return NextLogLine(atEnd); }
  bool Done() const { return lines_->Done(); }
  bool LineSpaces(uint64_t& spaces) const { return lines_->LineSpaces(spaces); }
  void Close();

  // For a pass that reads ranges of the log itself: the file, where the lines to report begin
  // and end, and the count of lines read elsewhere (turns the indicator as NextLogLine would).
  platform::SharedFile& File() { return file_; }
  int64_t Position() const { return lines_->Position(); }
  int64_t End() const { return end_; }
  void CountLines(int64_t count);

 private:
  CallLogRun& run_;
  platform::SharedFile file_;
  std::optional<LogLines> lines_;
  int64_t end_ = 0;
  int64_t lineCount_ = 0;
};

}  // namespace vexa::calllog
