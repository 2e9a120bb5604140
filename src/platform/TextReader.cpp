// The buffered line reader, on the shared reads of whichever host.
#include <algorithm>
#include <cstring>

#include "platform/FileReaders.h"
#include "platform/FileSearch.h"
#include "platform/LineEnds.h"

namespace vexa::platform {

constexpr char kCtrlZ = 26;

IoError TextReader::Open(const PathMap& paths, std::string_view bbsPath, CtrlZ ctrlZ) {
  start_ = end_ = 0;
  eof_ = error_ = false;
  lastError_ = {};
  ctrlZ_ = ctrlZ;
  position_ = 0;
  limit_ = -1;
  if (IoError error = file_.Open(paths, bbsPath)) return error;
  if (ctrlZ_ == CtrlZ::kEndsTextOnlyAtTheEnd) {
    // Only a Ctrl-Z that is the file's last byte ends the text, one byte before the end.
    int64_t size = 0;
    if (IoError error = file_.Size(size)) return error;
    char last = 0;
    size_t got = 0;
    if (size > 0) {
      if (IoError error = file_.ReadAt(size - 1, &last, 1, got)) return error;
    }
    if (got == 1 && last == kCtrlZ) limit_ = size - 1;
  }
  return {};
}

IoError TextReader::Seek(int64_t offset) {
  start_ = end_ = 0;
  eof_ = error_ = false;
  lastError_ = {};
  position_ = offset;
  return file_.Seek(offset);
}

// Refills the empty buffer. Under the DOS rule a Ctrl-Z in what was read ends the file there;
// under the other, the text ends at the limit a final Ctrl-Z set.
IoError TextReader::Fill() {
  start_ = end_ = 0;
  if (eof_) return {};
  size_t wanted = kBufferSize;
  if (limit_ >= 0) {
    const int64_t left = std::max<int64_t>(limit_ - position_, 0);
    wanted = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(wanted)));
    if (wanted == 0) {
      eof_ = true;
      return {};
    }
  }
  size_t got = 0;
  IoError error = file_.Read(buffer_.get(), wanted, got);
  if (error) {
    error_ = true;
    lastError_ = error;
    return error;
  }
  position_ += static_cast<int64_t>(got);
  if (got == 0) {
    eof_ = true;
    return {};
  }
  if (copy_ != nullptr) copy_->append(buffer_.get(), got);
  if (ctrlZ_ == CtrlZ::kEndsText) {
    const void* ctrlZ = std::memchr(buffer_.get(), kCtrlZ, got);
    if (ctrlZ != nullptr) {
      got = static_cast<size_t>(static_cast<const char*>(ctrlZ) - buffer_.get());
      eof_ = true;
    }
  }
  end_ = got;
  return {};
}

bool TextReader::AtEnd() {
  if (error_) return false;  // the next ReadLine reports the failure
  while (start_ == end_ && !eof_) {
    if (Fill()) return false;
  }
  return start_ == end_ && eof_;
}

IoError TextReader::ReadLine(std::string& line, size_t maxLength) {
  line.clear();
  if (error_) {
    // Reported once; the reader then stands at its end, so a loop over it always stops.
    error_ = false;
    eof_ = true;
    start_ = end_ = 0;
    return lastError_;
  }
  for (;;) {
    if (start_ == end_) {
      if (eof_) return {};
      if (Fill()) return ReadLine(line, maxLength);
      continue;
    }
    const char* begin = buffer_.get() + start_;
    const char* limit = buffer_.get() + end_;
    const char* stop = FindLineEnd(begin, static_cast<size_t>(limit - begin));
    if (stop == nullptr) stop = limit;
    const size_t length = static_cast<size_t>(stop - begin);
    if (line.size() < maxLength) line.append(begin, std::min(length, maxLength - line.size()));
    start_ += length;
    if (stop == limit) continue;  // the line goes on in the next block
    ++start_;
    if (*stop == '\r') {
      // A CR may be followed by its LF at the start of the next block.
      if (start_ == end_ && !eof_) Fill();  // a failure here is reported by the next call
      if (start_ < end_ && buffer_[start_] == '\n') ++start_;
    }
    return {};
  }
}

IoError ReadFirstLine(const PathMap& paths, std::string_view bbsPath, std::string& line,
                      bool& exists) {
  line.clear();
  exists = PathExists(paths, bbsPath);
  if (!exists) return {};
  TextReader reader;
  IoError error = reader.Open(paths, bbsPath);
  if (!error && !reader.AtEnd()) error = reader.ReadLine(line);
  reader.Close();
  return error;
}

}  // namespace vexa::platform
