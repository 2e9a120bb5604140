// The message writer: a message for someone in an area's message base, made of a control record
// in the area's MESSAGE.CTL and a text file GTMSGS\nnnnn.MSG. A message is opened with a fixed
// greeting, takes body lines one at a time and is closed with a fixed sign-off; nothing reaches
// the files until the sign-off, so the BBS never finds a control record without its whole text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexa::bbsdata {
struct BbsRun;
}

namespace vexa::bbsdata {

constexpr int kMessageRecordSize = 128;
constexpr int kHighestMessageNumber = 32767;  // the number field is 16-bit signed

// Offsets and widths of the control record's fields.
constexpr size_t kMsgStatusOffset = 0;
constexpr size_t kMsgNumberOffset = 1;
constexpr size_t kMsgFromOffset = 3;
constexpr size_t kMsgToOffset = 34;
constexpr size_t kMsgTopicOffset = 65;
constexpr size_t kMsgTextWidth = 31;
constexpr size_t kMsgDateOffset = 96;
constexpr size_t kMsgDateWidth = 9;
constexpr size_t kMsgNetOffset = 105;
constexpr size_t kMsgTimeOffset = 107;
constexpr size_t kMsgTimeWidth = 6;
constexpr size_t kMsgWeekdayOffset = 113;
constexpr size_t kMsgCarriedOffset = 114;
constexpr size_t kMsgNodeOffset = 116;
constexpr size_t kMsgByteOffset = 118;
constexpr size_t kMsgFlagsOffset = 119;
constexpr size_t kMsgWordsOffset = 120;

// The message being written, held by its writer until it is signed off.
struct MessageState {
  bool Open = false;
  std::string AreaDirectory;  // ends in "\"
  std::string To;
  std::string Subject;
  int16_t DestinationNet = 0;
  int16_t DestinationNode = 0;
  std::string Text;  // the text file's lines so far, each ended by CR LF
};

// Fills the field with NUL bytes and copies the text to its start: at most width - 1 characters,
// so the field always holds the NUL that ends its text.
void TextToFixed(std::string_view text, char* field, size_t width);

// The text file's name for a message number: five digits, "0" in front where needed.
std::string MessageFileName(int number);

// A new message to the area, its greeting written: the lines go into it until it is signed off.
MessageState PostMessage(std::string_view areaDir, std::string_view to, int16_t destNet,
                         int16_t destNode, std::string_view subject);
// Adds a line to an open message (none: nothing).
void PostMessageLine(MessageState& message, std::string_view text);
// Writes the text file whole, then appends the control record with one write, and closes the
// message (one not open: nothing). A failure removes what this message made and ends the run;
// the area's other records and files stay untouched.
void SignOffMessage(BbsRun& run, MessageState& message);

}  // namespace vexa::bbsdata
