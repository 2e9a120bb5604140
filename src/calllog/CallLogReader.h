// CallLogReader: GT.LOG delivered line by line. A line is what comes before a carriage return,
// with every line feed dropped and at most 255 characters kept. The header lines are skipped at
// open, and with "lastbit" a large log is read from about 16 KB before its end. The log is read
// in large blocks and lines are found with memchr.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"

namespace vexa {
struct Run;
}

namespace vexa::calllog {

constexpr size_t kLogLineMax = 255;

class CallLogReader {
 public:
  static constexpr size_t kBlockSize = size_t{1} << 20;
  static constexpr int64_t kTailSpan = 16384;
  static constexpr int64_t kTailThreshold = 32768;
  static constexpr int64_t kRecordSize = 128;

  explicit CallLogReader(Run& run) : run_(run) {}

  // Opens GT.LOG (CallLogPath) and positions the reader at the first line to report. The size
  // seen now bounds the pass: lines the BBS appends meanwhile are left for the next run.
  void Open();
  // The next line; atEnd tells that it is the last (it is still a real line). After the end,
  // an empty line with atEnd. The text stays valid until the next call.
  std::string_view NextLogLine(bool& atEnd);
  void Close();

  // Where the lines to report begin and end, in bytes of the file (for the range readers).
  int64_t Position() const { return position_; }
  int64_t End() const { return end_; }
  bool Ended() const { return ended_; }

 private:
  bool Fill();
  Run& run_;
  platform::SharedFile file_;
  std::vector<char> buffer_;
  int64_t bufferStart_ = 0;  // file offset of buffer_[0]
  size_t bufferLength_ = 0;
  int64_t position_ = 0;  // offset of the next byte to deliver
  int64_t end_ = 0;       // offset just past the last byte to deliver
  int64_t lineCount_ = 0;
  bool ended_ = false;
  std::string scratch_;
};

// The offset just past the last byte of a log of the given size whose last bytes are tail: the
// CR LF (or lone CR) that ends its last line is left out, every real character is kept.
int64_t DeliveredEnd(int64_t size, std::string_view tail);

}  // namespace vexa::calllog
