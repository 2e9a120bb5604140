// The buffered line reader, on the shared reads of whichever host.
#include <algorithm>
#include <cstring>

#include "platform/FileReaders.h"
#include "platform/FileSearch.h"
#include "platform/LineEnds.h"

namespace vexa::platform {

constexpr char kCtrlZ = 26;

IoError TextReader::Open(const PathMap& paths, std::string_view bbsPath, CtrlZ ctrlZ,
                         size_t blockSize) {
  start_ = scan_ = end_ = 0;
  skipLf_ = eof_ = error_ = false;
  lastError_ = {};
  ctrlZ_ = ctrlZ;
  blockSize_ = std::max<size_t>(blockSize, 1);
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
  start_ = scan_ = end_ = 0;
  skipLf_ = eof_ = error_ = false;
  lastError_ = {};
  position_ = offset;
  return file_.Seek(offset);
}

// Room for size bytes, what is held kept. A line's start kept while it runs on fits beside a
// block from the first; only a caller keeping longer lines makes it grow.
void TextReader::MakeRoom(size_t size) {
  if (size <= capacity_) return;
  const size_t capacity =
      capacity_ == 0 ? size + kLineMax : std::max(size, capacity_ + capacity_ / 2);
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(capacity);
  if (end_ > 0) std::memcpy(buffer.get(), buffer_.get(), end_);
  buffer_ = std::move(buffer);
  capacity_ = capacity;
}

// Reads the next block after what is held. Under the DOS rule a Ctrl-Z in what was read ends
// the file there; under the other, the text ends at the limit a final Ctrl-Z set.
IoError TextReader::Fill() {
  if (eof_) return {};
  size_t wanted = blockSize_;
  if (limit_ >= 0) {
    const int64_t left = std::max<int64_t>(limit_ - position_, 0);
    wanted = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(wanted)));
    if (wanted == 0) {
      eof_ = true;
      return {};
    }
  }
  MakeRoom(end_ + wanted);
  char* const at = buffer_.get() + end_;
  size_t got = 0;
  IoError error = file_.Read(at, wanted, got);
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
  if (copy_ != nullptr) copy_->append(at, got);
  if (ctrlZ_ == CtrlZ::kEndsText) {
    const void* ctrlZ = std::memchr(at, kCtrlZ, got);
    if (ctrlZ != nullptr) {
      got = static_cast<size_t>(static_cast<const char*>(ctrlZ) - at);
      eof_ = true;
    }
  }
  // Nothing is held after a CR that ended the last block.
  if (skipLf_ && got > 0 && *at == '\n') start_ = scan_ = end_ + 1;
  skipLf_ = false;
  end_ += got;
  return {};
}

bool TextReader::AtEndAfterBlock() {
  if (error_) return false;  // the next line read reports the failure
  while (start_ == end_ && !eof_) {
    start_ = scan_ = end_ = 0;
    if (Fill()) return false;
  }
  return start_ == end_ && eof_;
}

IoError TextReader::NextLineAcrossBlocks(std::string_view& line, size_t maxLength) {
  line = {};
  for (;;) {
    if (error_) {
      // Reported once; the reader then stands at its end, so a loop over it always stops.
      error_ = false;
      eof_ = true;
      start_ = scan_ = end_ = 0;
      return lastError_;
    }
    if (TakeLine(line, maxLength)) return {};
    if (eof_) {
      // The last line, which has no end; empty once the text is used up.
      line = std::string_view(buffer_.get() + start_, std::min(end_ - start_, maxLength));
      start_ = scan_ = end_;
      return {};
    }
    // The line runs on into the next block: what is kept of it moves to the buffer's head and
    // the block is read after it.
    const size_t kept = std::min(end_ - start_, maxLength);
    if (start_ > 0 && kept > 0) std::memmove(buffer_.get(), buffer_.get() + start_, kept);
    start_ = 0;
    scan_ = end_ = kept;
    Fill();  // a failure is reported at the top
  }
}

IoError TextReader::ReadLine(std::string& line, size_t maxLength) {
  std::string_view text;
  const IoError error = NextLine(text, maxLength);
  line.assign(text);
  return error;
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
