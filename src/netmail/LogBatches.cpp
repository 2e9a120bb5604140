#include "netmail/LogBatches.h"

#include <algorithm>
#include <cstring>

#include "netmail/NetmailRun.h"

namespace vexa::netmail {

platform::IoError LogBatches::Open(const platform::PathMap& paths, std::string_view path) {
  platform::IoError error = file_.Open(paths, path);
  int64_t fileSize = 0;
  if (!error) error = file_.Size(fileSize);
  if (error) return error;
  // Room for the whole file and one byte more when it is small, so a short log costs little; a
  // line longer than a block gives its first characters whatever the block's size.
  const size_t wanted = fileSize < 0 ? blockSize_ : static_cast<size_t>(fileSize) + 1;
  const size_t size = std::clamp(wanted, 2 * kLogLineMax, std::max(blockSize_, 2 * kLogLineMax));
  for (std::vector<char>& buffer : buffers_) buffer.assign(size, '\0');
  return {};
}

bool LogBatches::Next(std::string_view& lines) {
  // What followed the last batch's last line starts the other buffer.
  const std::vector<char>& last = buffers_[current_];
  current_ ^= 1;
  const size_t kept = size_ - cut_;
  std::memcpy(buffer().data(), last.data() + cut_, kept);
  size_ = kept;
  cut_ = 0;
  for (;;) {
    if (!eof_ && size_ < buffer().size()) Read();
    if (skipping_) {
      if (SkipRestOfLongLine(lines)) return true;
      continue;
    }
    if (eof_) {
      if (size_ == 0) return false;
      cut_ = size_;
    } else {
      cut_ = LastLineEnd();
      if (cut_ == 0) {
        if (size_ < buffer().size()) continue;
        // One line fills the whole block: its first characters are all that is needed.
        longLines_[current_].assign(buffer().data(), kLogLineMax);
        const bool endsHere = buffer()[size_ - 1] == '\r';
        size_ = 0;
        if (!endsHere) {
          skipping_ = true;
          continue;
        }
        skipLf_ = true;
        lines = longLines_[current_];
        return true;
      }
    }
    lines = std::string_view(buffer().data(), cut_);
    return true;
  }
}

void LogBatches::Read() {
  size_t got = 0;
  platform::CheckIo(file_.Read(buffer().data() + size_, buffer().size() - size_, got));
  if (got == 0) {
    eof_ = true;
    return;
  }
  char* fresh = buffer().data() + size_;
  if (skipLf_ && fresh[0] == '\n') {
    std::memmove(fresh, fresh + 1, --got);
  }
  skipLf_ = false;
  if (const void* ctrlZ = std::memchr(fresh, 26, got)) {
    got = static_cast<size_t>(static_cast<const char*>(ctrlZ) - fresh);
    eof_ = true;
  }
  size_ += got;
}

// Just past the last line end that is surely whole: a CR at the very end may yet be followed by
// its LF. 0 when there is none.
size_t LogBatches::LastLineEnd() const {
  const char* data = buffer().data();
  for (size_t i = size_; i > 0; --i) {
    const char c = data[i - 1];
    if (c == '\n' || (c == '\r' && i < size_)) return i;
  }
  return 0;
}

// Passes over the buffer up to the long line's end; at its end, the kept part is the batch.
bool LogBatches::SkipRestOfLongLine(std::string_view& lines) {
  const char* data = buffer().data();
  size_t end = 0;
  while (end < size_ && data[end] != '\n' && data[end] != '\r') ++end;
  if (end == size_) {
    size_ = 0;
    if (!eof_) return false;
  } else {
    size_t next = end + 1;
    if (data[end] == '\r') {
      if (next < size_) {
        if (data[next] == '\n') ++next;
      } else if (!eof_) {
        skipLf_ = true;
      }
    }
    std::memmove(buffer().data(), data + next, size_ - next);
    size_ -= next;
  }
  skipping_ = false;
  cut_ = 0;
  lines = longLines_[current_];
  return true;
}

bool LineSplitter::Next(std::string_view& line) {
  const size_t size = text_.size();
  if (at_ >= size) return false;
  if (nextLf_ < at_ || nextLf_ == kUnknown) nextLf_ = Find('\n');
  if (nextCr_ < at_ || nextCr_ == kUnknown) nextCr_ = Find('\r');
  const size_t stop = std::min(nextLf_, nextCr_);
  line = text_.substr(at_, std::min<size_t>(stop - at_, kLogLineMax));
  at_ = stop + 1;
  if (stop < size && text_[stop] == '\r' && at_ < size && text_[at_] == '\n') ++at_;
  return true;
}

size_t LineSplitter::Find(char c) const {
  const void* found = std::memchr(text_.data() + at_, c, text_.size() - at_);
  return found == nullptr ? text_.size()
                          : static_cast<size_t>(static_cast<const char*>(found) - text_.data());
}

}  // namespace vexa::netmail
