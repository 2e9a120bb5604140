// GTNET.LOG read in batches of whole lines, in large blocks, and the lines of a batch one by
// one: a line ends at CR LF, LF or a lone CR, and a Ctrl-Z ends the file, as the 16 KB text
// reader has it; a line is used up to its first 255 characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileReaders.h"

namespace vexa::netmail {

constexpr size_t kLogLineMax = 255;

// A line longer than a whole block is kept as its first 255 characters, the rest passed over.
class LogBatches {
 public:
  explicit LogBatches(size_t blockSize) : blockSize_(blockSize) {}
  // Opens the log; its buffers are made no larger than the file needs.
  platform::IoError Open(const platform::PathMap& paths, std::string_view path);
  void Close() { file_.Close(); }

  // The next run of whole lines, with their line ends; false once the file is used up. What it
  // returns stays valid until the call after next: batches fill two buffers in turn, so one can
  // be read while the next is filled. A failure to read ends the run (platform::RunTimeFailure).
  bool Next(std::string_view& lines);

 private:
  void Read();
  size_t LastLineEnd() const;
  bool SkipRestOfLongLine(std::string_view& lines);
  std::vector<char>& buffer() { return buffers_[current_]; }
  const std::vector<char>& buffer() const { return buffers_[current_]; }

  size_t blockSize_;
  platform::SharedFile file_;
  std::vector<char> buffers_[2];
  int current_ = 0;
  size_t size_ = 0;  // bytes in the buffer
  size_t cut_ = 0;   // end of the batch handed out last
  bool eof_ = false;
  bool skipLf_ = false;    // an LF opening the next read belongs to a CR before it
  bool skipping_ = false;  // inside a line longer than the block
  std::string longLines_[2];
};

// The lines of a batch one after another, each cut to 255 characters. Line ends are found with
// memchr, each kind looked for again only once the reading has passed the last one found.
class LineSplitter {
 public:
  explicit LineSplitter(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line);

 private:
  static constexpr size_t kUnknown = static_cast<size_t>(-1);
  size_t Find(char c) const;

  std::string_view text_;
  size_t at_ = 0;
  size_t nextLf_ = kUnknown;
  size_t nextCr_ = kUnknown;
};

}  // namespace vexa::netmail
