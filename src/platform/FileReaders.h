// Reading files: shared read-only opens, block reads and the 16 KB line reader. Every path given
// here is a path as the BBS names it; PathMap turns it into a host path. Errors come back as
// values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/HostHandle.h"

#include "platform/IoError.h"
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

// Reads a text file line by line through a 16,384-byte buffer. A line ends at CR LF, LF or a lone
// CR; a Ctrl-Z ends the file as the rule given to Open says. Characters past maxLength of a line
// are passed over.
class TextReader {
 public:
  static constexpr size_t kBufferSize = 16384;

  IoError Open(const PathMap& paths, std::string_view bbsPath, CtrlZ ctrlZ = CtrlZ::kEndsText);
  bool AtEnd();
  IoError ReadLine(std::string& line, size_t maxLength = 255);
  // Moves to a byte offset (used to read only the end of a large file).
  IoError Seek(int64_t offset);
  IoError Size(int64_t& size) { return file_.Size(size); }
  void Close() { file_.Close(); }
  // Every byte read from the file from now on is also appended to *bytes (nullptr: none).
  void CopyBytesTo(std::string* bytes) { copy_ = bytes; }

 private:
  IoError Fill();
  SharedFile file_;
  std::string* copy_ = nullptr;
  CtrlZ ctrlZ_ = CtrlZ::kEndsText;
  int64_t position_ = 0;  // file offset of the next byte read
  int64_t limit_ = -1;    // offset at which the text ends (a final Ctrl-Z); -1: the file's end
  // Not cleared when made: only what a read put there is looked at, and a reader is made for
  // each of thousands of request files.
  std::unique_ptr<char[]> buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  size_t start_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  bool error_ = false;
  IoError lastError_;
};

// The first line of a text file (empty for an empty file): exists is false, and line empty, when
// the file is not there; a failure to read comes back.
IoError ReadFirstLine(const PathMap& paths, std::string_view bbsPath, std::string& line,
                      bool& exists);

}  // namespace vexa::platform
