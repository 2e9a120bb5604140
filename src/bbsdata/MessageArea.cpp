// Decoding of the message base's files: area lines, control records and last-read records, each
// field taken from its offset (little-endian, signed 16-bit numbers unless said otherwise).
#include "bbsdata/MessageArea.h"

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

int32_t MessageStamp(std::string_view date, std::string_view time) {
  const std::string text =
      text::Copy(date, 7, 2) + "." + text::Copy(date, 1, 5) + "." + text::Copy(time, 1, 5);
  return dates::StampOfText(text);
}

}  // namespace vexa::bbsdata
