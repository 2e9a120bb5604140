// Reading GT.LOG line by line, in large blocks, from the first line to report to the size seen
// at open.
#include "calllog/CallLogReader.h"

#include <algorithm>
#include <cstring>

#include "app/Run.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::calllog {

namespace {

constexpr int kHeaderLines = 3;
constexpr std::string_view kHeaderWords = "LOG STARTED:";

}  // namespace

int64_t DeliveredEnd(int64_t size, std::string_view tail) {
  if (tail.size() >= 2 && tail.substr(tail.size() - 2) == "\r\n") return size - 2;
  if (!tail.empty() && tail.back() == '\r') return size - 1;
  return size;
}

void CallLogReader::Open() {
  CheckIo(file_.Open(run_.paths, run_.bbs.CallLogPath));
  int64_t size = 0;
  CheckIo(file_.Size(size));
  char tail[2] = {};
  size_t got = 0;
  const int64_t tailStart = std::max<int64_t>(size - 2, 0);
  CheckIo(file_.ReadAt(tailStart, tail, static_cast<size_t>(size - tailStart), got));
  end_ = DeliveredEnd(tailStart + static_cast<int64_t>(got), std::string_view(tail, got));
  buffer_.resize(kBlockSize);
  bufferStart_ = 0;
  bufferLength_ = 0;
  position_ = 0;
  lineCount_ = 0;
  ended_ = end_ <= 0;

  bool atEnd = false;
  for (int i = 0; i < kHeaderLines; ++i) {
    if (text::ExtractWords(NextLogLine(atEnd), 1, 2) == kHeaderWords) break;
  }
  if (run_.options.lastbit && size > kTailThreshold && !ended_) {
    const int64_t record = (size - kTailSpan) / kRecordSize + 1;
    const int64_t start = record * kRecordSize;
    // Only forwards: a header that ran past the jump is not read a second time.
    if (start > position_ && start < end_) {
      position_ = start;
      bufferLength_ = 0;
      NextLogLine(atEnd);  // the rest of the line the jump cut
    }
  }
}

bool CallLogReader::Fill() {
  bufferStart_ = position_;
  bufferLength_ = 0;
  const auto wanted = static_cast<size_t>(std::min<int64_t>(kBlockSize, end_ - position_));
  size_t got = 0;
  CheckIo(file_.ReadAt(position_, buffer_.data(), wanted, got));
  bufferLength_ = got;
  return got > 0;
}

std::string_view CallLogReader::NextLogLine(bool& atEnd) {
  if (lineCount_ % 100 == 0) {
    terminal::ShowWorking(run_, "Reading GT.LOG", run_.options.whyQuery);
  }
  ++lineCount_;
  atEnd = true;
  if (ended_) return {};

  bool gathering = false;  // the line is built in scratch_ (it holds a line feed or spans blocks)
  scratch_.clear();
  for (;;) {
    if (position_ >= bufferStart_ + static_cast<int64_t>(bufferLength_) && !Fill()) {
      // The file is shorter than it was at open: what was read is all there is.
      end_ = position_;
      ended_ = true;
      return scratch_;
    }
    const char* begin = buffer_.data() + (position_ - bufferStart_);
    const auto available = static_cast<size_t>(
        std::min<int64_t>(bufferStart_ + static_cast<int64_t>(bufferLength_), end_) - position_);
    const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', available));
    const size_t taken = cr != nullptr ? static_cast<size_t>(cr - begin) : available;
    position_ += static_cast<int64_t>(taken) + (cr != nullptr ? 1 : 0);
    const bool reachedEnd = position_ >= end_;
    const bool lineDone = cr != nullptr || reachedEnd;

    std::string_view piece(begin, taken);
    if (!gathering && lineDone && !piece.empty() && piece.front() == '\n') piece.remove_prefix(1);
    if (!gathering && lineDone && std::memchr(piece.data(), '\n', piece.size()) == nullptr) {
      ended_ = reachedEnd;
      atEnd = reachedEnd;
      return piece.substr(0, std::min(piece.size(), kLogLineMax));
    }
    gathering = true;
    for (size_t i = 0; i < piece.size() && scratch_.size() < kLogLineMax; ++i) {
      if (piece[i] != '\n') scratch_.push_back(piece[i]);
    }
    if (lineDone) {
      ended_ = reachedEnd;
      atEnd = reachedEnd;
      return scratch_;
    }
  }
}

void CallLogReader::Close() {
  file_.Close();
  terminal::ClearWorking(run_);
}

}  // namespace vexa::calllog
