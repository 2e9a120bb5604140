// Reading GT.LOG line by line, in large blocks, from the first line to report to the size seen
// at open.
#include "calllog/CallLogReader.h"

#include <algorithm>
#include <cstring>

#include "calllog/CallLogRun.h"
#include "platform/LineEnds.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::calllog {

namespace {

constexpr int kHeaderLines = 3;
constexpr std::string_view kHeaderWords = "LOG STARTED:";
constexpr int64_t kLinesPerTurn = 100;

}  // namespace

// --- LogLines ---

LogLines::LogLines(platform::SharedFile& file, int64_t start, int64_t end, bool endIsLogEnd,
                   size_t blockSize)
    : file_(file),
      buffer_(new char[blockSize]),
      bufferSize_(blockSize),
      position_(start),
      end_(end),
      endIsLogEnd_(endIsLogEnd) {}

void LogLines::MoveTo(int64_t position) {
  position_ = position;
  // A position in the block held is read from it; any other is read afresh.
  if (position < bufferStart_ || position > bufferStart_ + static_cast<int64_t>(bufferLength_)) {
    bufferStart_ = position;
    bufferLength_ = 0;
  }
}

bool LogLines::Fill() {
  bufferStart_ = position_;
  bufferLength_ = 0;
  const auto wanted = static_cast<size_t>(std::min<int64_t>(bufferSize_, end_ - position_));
  size_t got = 0;
  platform::CheckIo(file_.ReadAt(position_, buffer_.get(), wanted, got));
  bufferLength_ = got;
  return got > 0;
}

bool LogLines::PeekByte(int64_t offset, char& byte) {
  if (offset >= end_) return false;
  if (offset >= bufferStart_ && offset < bufferStart_ + static_cast<int64_t>(bufferLength_)) {
    byte = buffer_[static_cast<size_t>(offset - bufferStart_)];
    return true;
  }
  size_t got = 0;
  platform::CheckIo(file_.ReadAt(offset, &byte, 1, got));
  return got == 1;
}

std::string_view LogLines::Next(bool& atEnd) {
  atEnd = endIsLogEnd_;
  lineStart_ = position_;
  spacesKnown_ = false;
  if (position_ >= end_) return {};
  ++lines_;
  // Most lines lie whole in the block held, their CR LF pair too: taken here at once.
  const int64_t held = std::min(bufferStart_ + static_cast<int64_t>(bufferLength_), end_);
  if (position_ < held) {
    const char* begin = buffer_.get() + (position_ - bufferStart_);
    const auto available = static_cast<size_t>(held - position_);
    const char* stop = platform::FindLineEndAndSpaces(begin, available, spaces_);
    const size_t taken = stop != nullptr ? static_cast<size_t>(stop - begin) : 0;
    // A CR as the last byte held may have its LF in the next block: that is the long way.
    if (stop != nullptr && (*stop == '\n' || taken + 1 < available || held == end_)) {
      size_t used = taken + 1;
      if (*stop == '\r' && taken + 1 < available && stop[1] == '\n') ++used;
      position_ += static_cast<int64_t>(used);
      atEnd = position_ >= end_ && endIsLogEnd_;
      spacesKnown_ = true;
      return std::string_view(begin, std::min(taken, kLogLineMax));
    }
  }
  bool gathering = false;  // the line is built in scratch_ (it spans blocks)
  scratch_.clear();
  for (;;) {
    if (position_ >= bufferStart_ + static_cast<int64_t>(bufferLength_) && !Fill()) {
      // The file is shorter than it was at open: what was read is all there is.
      end_ = position_;
      return scratch_;
    }
    const char* begin = buffer_.get() + (position_ - bufferStart_);
    const auto available = static_cast<size_t>(
        std::min<int64_t>(bufferStart_ + static_cast<int64_t>(bufferLength_), end_) - position_);
    const char* stop = platform::FindLineEnd(begin, available);
    const char* cr = stop != nullptr && *stop == '\r' ? stop : nullptr;
    const size_t taken = stop != nullptr ? static_cast<size_t>(stop - begin) : available;
    position_ += static_cast<int64_t>(taken) + (stop != nullptr ? 1 : 0);
    char next = 0;
    if (stop != nullptr && stop == cr && PeekByte(position_, next) && next == '\n') ++position_;
    const bool reachedEnd = position_ >= end_;
    const bool lineDone = stop != nullptr || reachedEnd;
    const std::string_view piece(begin, taken);
    if (!gathering && lineDone) {
      atEnd = reachedEnd && endIsLogEnd_;
      return piece.substr(0, std::min(piece.size(), kLogLineMax));
    }
    gathering = true;
    scratch_.append(piece.substr(0, kLogLineMax - std::min(scratch_.size(), kLogLineMax)));
    if (lineDone) {
      atEnd = reachedEnd && endIsLogEnd_;
      return scratch_;
    }
  }
}

// --- CallLogReader ---

void CallLogReader::Open() {
  platform::CheckIo(file_.Open(run_.paths, run_.bbs.CallLogPath));
  int64_t size = 0;
  platform::CheckIo(file_.Size(size));
  end_ = size;
  lines_.emplace(file_, 0, end_, true);
  lineCount_ = 0;

  bool atEnd = false;
  for (int i = 0; i < kHeaderLines; ++i) {
    if (text::ExtractWords(NextLogLine(atEnd), 1, 2) == kHeaderWords) break;
  }
  if (run_.options.lastbit && size > kTailThreshold && !lines_->Done()) {
    const int64_t record = (size - kTailSpan) / kRecordSize + 1;
    const int64_t start = record * kRecordSize;
    // Only forwards: a header that ran past the jump is not read a second time.
    if (start > lines_->Position() && start < end_) {
      // A jump onto the line feed of a CR LF pair leaves that line feed out, as if read on.
      char before = 0;
      char at = 0;
      const bool pairSplit = lines_->PeekByte(start - 1, before) && before == '\r' &&
                             lines_->PeekByte(start, at) && at == '\n';
      lines_->MoveTo(pairSplit ? start + 1 : start);
      NextLogLine(atEnd);  // the rest of the line the jump cut
    }
  }
}

void CallLogReader::CountLines(int64_t count) {
  // The indicator turns when the count before a line is a multiple of 100.
  const int64_t from = lineCount_;
  lineCount_ += count;
  for (int64_t turn = (from + kLinesPerTurn - 1) / kLinesPerTurn * kLinesPerTurn; turn < lineCount_;
       turn += kLinesPerTurn) {
    terminal::ShowWorking(run_.screen, "Reading GT.LOG", run_.options.whyQuery);
  }
}

std::string_view CallLogReader::NextLogLine(bool& atEnd) {
  // One line: the indicator turns when the count before it is a multiple of 100.
  if (lineCount_++ % kLinesPerTurn == 0) {
    terminal::ShowWorking(run_.screen, "Reading GT.LOG", run_.options.whyQuery);
  }
  return lines_->Next(atEnd);
}

void CallLogReader::Close() {
  file_.Close();
  terminal::ClearWorking(run_.screen);
}

}  // namespace vexa::calllog
