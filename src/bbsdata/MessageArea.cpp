// Decoding of the message base's files: area lines, control records and last-read records, each
// field taken from its offset (little-endian, signed 16-bit numbers unless said otherwise).
#include "bbsdata/MessageArea.h"

#include <algorithm>
#include <cstring>

#include "bbsdata/MessageWriter.h"
#include "bbsdata/UserFile.h"
#include "dates/Today.h"
#include "text/Text.h"

namespace vexa::bbsdata {

namespace {

int16_t Int16At(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
}

int32_t Int32At(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                              (static_cast<uint32_t>(b[2]) << 16) |
                              (static_cast<uint32_t>(b[3]) << 24));
}

std::string Field(const char* record, size_t offset, size_t width) {
  return FixedToText(std::string_view(record + offset, width));
}

constexpr std::string_view kDirectoryMarks = "^$~<";

// The text of a fixed field of a record, without a copy.
std::string_view FieldView(const char* record, size_t offset, size_t width) {
  return FixedView(std::string_view(record + offset, width));
}

// One two-character number field of a stamp text at a position from 1, read as StampOfText
// reads it: leading spaces allowed, an optional sign, then digits and nothing else; 0 otherwise.
int StampField(std::string_view text, size_t position) {
  if (position > text.size()) return 0;
  std::string_view field = text.substr(position - 1, 2);
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  size_t i = 0;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
    negative = field[i] == '-';
    ++i;
  }
  if (i >= field.size()) return 0;
  int value = 0;
  for (; i < field.size(); ++i) {
    if (field[i] < '0' || field[i] > '9') return 0;
    value = value * 10 + (field[i] - '0');
  }
  return negative ? -value : value;
}

// Puts the stamp text yy.mm-dd.hh:mm of a date and a time into the buffer; returns its length.
size_t StampText(std::string_view date, std::string_view time, char* buffer) {
  size_t n = 0;
  auto append = [&](std::string_view part, size_t from, size_t count) {
    if (from >= part.size()) return;
    const size_t taken = std::min(count, part.size() - from);
    std::memcpy(buffer + n, part.data() + from, taken);
    n += taken;
  };
  append(date, 6, 2);
  buffer[n++] = '.';
  append(date, 0, 5);
  buffer[n++] = '.';
  append(time, 0, 5);
  return n;
}

constexpr int32_t kMinutesPerYear = 12 * 31 * 24 * 60;

}  // namespace

bool ParseAreaLine(std::string_view line, AreaLine& area) {
  if (line.empty() || line.front() == ' ') return false;
  const std::string access = text::ExtractWords(line, 1, 1);
  std::string directory = text::ExtractWords(line, 2, 1);
  if (!directory.empty() && kDirectoryMarks.find(directory.front()) != std::string_view::npos) {
    directory.erase(0, 1);
  }
  // A line of one word (or a directory of only a mark) names no directory: reading "\" would
  // mean the root of the drive.
  if (directory.empty()) return false;
  if (directory.back() != '\\' && directory.back() != '/') directory += '\\';

  area = AreaLine{};
  if (access.front() == '=' || access.front() == '*') {
    area.Rule = access.front();
    area.Level = access.size() > 1 ? static_cast<unsigned char>(access[1]) : 0;
  } else {
    area.Level = static_cast<unsigned char>(access.front());
  }
  area.Directory = std::move(directory);
  area.Name = text::ExtractWords(line, 3, 0);
  return true;
}

bool AreaOpenTo(const AreaLine& area, char callerLevel, bool sysopOption) {
  const auto level = static_cast<unsigned char>(callerLevel);
  if (area.Rule == '=') return area.Level == level || sysopOption;
  return area.Level >= level;
}

bool IsEchoArea(std::string_view name, std::string_view echoString) {
  return name.find(echoString) != std::string_view::npos;
}

MessageRecord DecodeMessageRecord(const char* bytes) {
  MessageRecord record;
  record.Status = static_cast<uint8_t>(bytes[kMsgStatusOffset]);
  record.Number = Int16At(bytes + kMsgNumberOffset);
  record.From = Field(bytes, kMsgFromOffset, kMsgTextWidth);
  record.To = Field(bytes, kMsgToOffset, kMsgTextWidth);
  record.Topic = Field(bytes, kMsgTopicOffset, kMsgTextWidth);
  record.Date = Field(bytes, kMsgDateOffset, kMsgDateWidth);
  record.DestinationNet = Int16At(bytes + kMsgNetOffset);
  record.DestinationNode = Int16At(bytes + kMsgNodeOffset);
  record.Time = Field(bytes, kMsgTimeOffset, kMsgTimeWidth);
  record.NotPersonal = (static_cast<uint8_t>(bytes[kMsgFlagsOffset]) & 1) != 0;
  return record;
}

LastReadRecord DecodeLastReadRecord(const char* bytes) {
  LastReadRecord record;
  record.Status = static_cast<uint8_t>(bytes[0]);
  record.LastRead = Int16At(bytes + 1);
  record.UserNumber = Int32At(bytes + 5);
  return record;
}

int32_t MessageStamper::StampOf(const char* record) {
  char buffer[16];
  const size_t length = StampText(FieldView(record, kMsgDateOffset, kMsgDateWidth),
                                  FieldView(record, kMsgTimeOffset, kMsgTimeWidth), buffer);
  const std::string_view text(buffer, length);
  // The two-digit year's century is StampOfText's to decide: it reads the year alone, once for
  // each different year field, and the year's share of a stamp gives the year value back.
  if (!haveYear_ || std::memcmp(yearKey_, buffer, 2) != 0) {
    std::memcpy(yearKey_, buffer, 2);
    year_ = dates::StampOfText(std::string(buffer, 2) + ".00-00.00:00") / kMinutesPerYear;
    haveYear_ = true;
  }
  return dates::MakeMinuteStamp(year_, StampField(text, 4), StampField(text, 7),
                                StampField(text, 10), StampField(text, 13));
}

}  // namespace vexa::bbsdata
