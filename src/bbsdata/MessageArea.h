// The message base as the area scan reads it: the lines of GTMDIR.BBS, the control records of an
// area's MESSAGE.CTL and the last-read records of its USER_MSG.CTL, each decoded from its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexa::bbsdata {

constexpr int kLastReadRecordSize = 16;

// One line of GTMDIR.BBS: the access rule, the area's directory and its name.
struct AreaLine {
  char Rule = 0;            // '=' (that level only) or '*' (that level and lower), 0 for a plain c
  unsigned char Level = 0;  // the level character c, compared by its code
  std::string Directory;    // ends in "\"
  std::string Name;         // words 3 to the end, colour markers and all
};

// False for a line that names no area: empty, beginning with a space, or without a directory.
bool ParseAreaLine(std::string_view line, AreaLine& area);
// Whether a caller of the given level may read the area; the sysop option opens "=" areas.
bool AreaOpenTo(const AreaLine& area, char callerLevel, bool sysopOption);
// An echo area's name holds the echo text anywhere in it; an empty echo text marks every area.
bool IsEchoArea(std::string_view name, std::string_view echoString);

// The fields of a MESSAGE.CTL record that the scan reads.
struct MessageRecord {
  uint8_t Status = 0;
  int16_t Number = 0;
  std::string From;
  std::string To;
  std::string Topic;
  std::string Date;  // mm/dd/yy
  int16_t DestinationNet = 0;
  int16_t DestinationNode = 0;
  std::string Time;          // hh:mm
  bool NotPersonal = false;  // bit 0 of the flag byte
};
MessageRecord DecodeMessageRecord(const char* bytes);

// A USER_MSG.CTL record: one member's last-read pointer.
struct LastReadRecord {
  uint8_t Status = 0;
  int16_t LastRead = 0;
  int32_t UserNumber = 0;
};
LastReadRecord DecodeLastReadRecord(const char* bytes);

// The MinuteStamp of a message record's date and time fields: StampOfText of the yy.mm-dd.hh:mm
// made of them, without building texts, as the scan of a large area takes it for every record.
// The year's reading is kept from the last record.
class MessageStamper {
 public:
  int32_t StampOf(const char* record);

 private:
  char yearKey_[2] = {0, 0};
  bool haveYear_ = false;
  int year_ = 0;
};

}  // namespace vexa::bbsdata
