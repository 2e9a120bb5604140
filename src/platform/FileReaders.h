// Reading files: shared read-only opens, block reads and the 16 KB line reader. Every path given
// here is a path as the BBS names it; PathMap turns it into a host path. Errors come back as
// values.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/HostHandle.h"

#include "platform/IoError.h"
#include "platform/LineEnds.h"
#include "platform/PathMap.h"

namespace vexa::platform {

// Reading: a data file is read only when it is a regular file. It is opened without blocking,
// so a fifo or a device where a BBS file should be is refused at once as access denied (code 5),
// never waited on; a directory is refused the same way.

// A file opened for reading only, letting other programs use it at the same time.
class SharedFile {
 public:
  SharedFile() = default;
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;
  ~SharedFile();

  IoError Open(const PathMap& paths, std::string_view bbsPath);
  // Reads up to size bytes from the current position; got is 0 at the end of the file.
  IoError Read(void* buffer, size_t size, size_t& got);
  IoError ReadAt(int64_t offset, void* buffer, size_t size, size_t& got);
  IoError Seek(int64_t offset);
  IoError Size(int64_t& size);
  void Close();
  bool IsOpen() const { return handle_ != kNoHandle; }

 private:
  HostHandle handle_ = kNoHandle;
  std::string path_;
};

// Where a Ctrl-Z (code 26) ends a text file: anywhere, as DOS text files have it; or only as the
// file's last byte, where DOS editors put it, so one inside the text is an ordinary character
// and nothing after it is lost (for a file that is written back whole, VEXA.CNF).
enum class CtrlZ { kEndsText, kEndsTextOnlyAtTheEnd };

// Reads a text file line by line through a 16,384-byte buffer (or blocks of the size a caller
// reading a large file asks for). A line ends at CR LF, LF or a lone CR, wherever a block ends; a
// Ctrl-Z ends the file as the rule given to Open says; the last line needs no end. Characters
// past maxLength of a line are passed over. At the end of the text a line read is empty, so a
// loop that reads a line before it tests the end gives one line for an empty file.
class TextReader {
 public:
  static constexpr size_t kBufferSize = 16384;
  static constexpr size_t kLineMax = 255;  // what a line read keeps unless told otherwise

  IoError Open(const PathMap& paths, std::string_view bbsPath, CtrlZ ctrlZ = CtrlZ::kEndsText,
               size_t blockSize = kBufferSize);
  bool AtEnd() { return start_ < end_ ? false : AtEndAfterBlock(); }
  // The next line in place: a view into the reader's buffer, good until the next call that
  // reads, moves or closes. Only the first maxLength characters of a line are held.
  IoError NextLine(std::string_view& line, size_t maxLength = kLineMax) {
    if (TakeLine(line, maxLength)) return {};
    return NextLineAcrossBlocks(line, maxLength);
  }
  // The next line, copied.
  IoError ReadLine(std::string& line, size_t maxLength = kLineMax);
  // Moves to a byte offset (used to read only the end of a large file).
  IoError Seek(int64_t offset);
  IoError Size(int64_t& size) { return file_.Size(size); }
  void Close() { file_.Close(); }
  // Every byte read from the file from now on is also appended to *bytes (nullptr: none).
  void CopyBytesTo(std::string* bytes) { copy_ = bytes; }

 private:
  // A line whose end lies in what is held, taken at once.
  bool TakeLine(std::string_view& line, size_t maxLength) {
    char* const data = buffer_.get();
    const char* found = FindLineEnd(data + scan_, end_ - scan_);
    if (found == nullptr) return false;
    const size_t stop = static_cast<size_t>(found - data);
    line = std::string_view(data + start_, std::min(stop - start_, maxLength));
    start_ = scan_ = stop + 1;
    if (*found == '\r') {
      // Its LF may be the first byte of the next block.
      if (start_ < end_) {
        if (data[start_] == '\n') scan_ = ++start_;
      } else if (!eof_) {
        skipLf_ = true;
      }
    }
    return true;
  }
  IoError NextLineAcrossBlocks(std::string_view& line, size_t maxLength);
  bool AtEndAfterBlock();
  IoError Fill();
  void MakeRoom(size_t size);

  SharedFile file_;
  std::string* copy_ = nullptr;
  CtrlZ ctrlZ_ = CtrlZ::kEndsText;
  size_t blockSize_ = kBufferSize;
  int64_t position_ = 0;  // file offset of the next byte read
  int64_t limit_ = -1;    // offset at which the text ends (a final Ctrl-Z); -1: the file's end
  // Made at the first read and not cleared: only what a read put there is looked at, and a
  // reader is made for each of thousands of request files. Bytes start_ to end_ are held; the
  // line from start_ has no end before scan_.
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;
  size_t start_ = 0;
  size_t scan_ = 0;
  size_t end_ = 0;
  bool skipLf_ = false;  // the last block ended in a CR: an LF opening the next is its line end
  bool eof_ = false;
  bool error_ = false;
  IoError lastError_;
};

// The first line of a text file (empty for an empty file): exists is false, and line empty, when
// the file is not there; a failure to read comes back.
IoError ReadFirstLine(const PathMap& paths, std::string_view bbsPath, std::string& line,
                      bool& exists);

}  // namespace vexa::platform
