// The message writer. The open message's lines stay in the run; SignOffMessage picks the number,
// creates the text file new (never over another message's file), and only then appends the
// control record in one write, so a reader of the area sees the whole message or none of it.
#include "bbsdata/MessageWriter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "bbsdata/BbsRun.h"
#include "platform/FileReaders.h"
#include "platform/FileWrites.h"
#include "text/PathText.h"
#include "text/Text.h"

namespace vexa::bbsdata {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

int16_t ReadInt16(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
}

void PutInt16(char* bytes, int16_t value) {
  const auto v = static_cast<uint16_t>(value);
  bytes[0] = static_cast<char>(v & 0xFF);
  bytes[1] = static_cast<char>(v >> 8);
}

// A line of the text file: CR, LF, NUL, Ctrl-Z and the other control characters would break
// the file's lines or reach the reader's terminal, so they are shown as "?".
void AddLine(MessageState& message, std::string_view line) {
  message.Text += text::Printable(text::Cut(line, text::kMaxText));
  message.Text += kLineEnd;
}

[[noreturn]] void Fail(std::string_view path, std::string reason) {
  throw platform::RunTimeFailure{
      platform::IoError{platform::kWriteFault, std::string(path), reason}};
}

}  // namespace

void TextToFixed(std::string_view text, char* field, size_t width) {
  std::memset(field, 0, width);
  if (width == 0) return;
  std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

std::string MessageFileName(int number) {
  std::string digits = std::to_string(number);
  while (digits.size() < 5) digits.insert(0, "0");
  return digits + ".MSG";
}

MessageState PostMessage(std::string_view areaDir, std::string_view to, int16_t destNet,
                         int16_t destNode, std::string_view subject) {
  MessageState message;
  message.Open = true;
  message.AreaDirectory = text::WithSeparator(areaDir);
  message.To = std::string(to);
  message.Subject = std::string(subject);
  message.DestinationNet = destNet;
  message.DestinationNode = destNode;
  AddLine(message, "Hi " + text::ExtractWords(to, 1, 1) + ",");
  AddLine(message, " ");
  return message;
}

void PostMessageLine(MessageState& open, std::string_view text) {
  if (!open.Open) return;
  AddLine(open, text);
}

void SignOffMessage(BbsRun& run, MessageState& open) {
  if (!open.Open) return;
  MessageState message = std::move(open);
  open = MessageState{};
  AddLine(message, " ");
  AddLine(message, "Regards, VEXA.");

  const std::string controlPath = message.AreaDirectory + "MESSAGE.CTL";

  // The last whole record gives the number and the two bytes carried over; a fragment after it
  // is no record and is written over. An empty file starts the numbering at 1.
  char record[kMessageRecordSize] = {};
  int64_t size = 0;
  {
    platform::SharedFile control;
    platform::CheckIo(control.Open(run.paths, controlPath));
    platform::CheckIo(control.Size(size));
    const int64_t records = size / kMessageRecordSize;
    if (records > 0) {
      size_t got = 0;
      platform::CheckIo(
          control.ReadAt((records - 1) * kMessageRecordSize, record, sizeof record, got));
      if (got != sizeof record) Fail(controlPath, "last record cut short while reading it");
    }
  }
  const int64_t recordEnd = size / kMessageRecordSize * kMessageRecordSize;

  // One above the last record's number; a number whose text file is there already belongs to
  // another message and is passed over. Numbers never go past the 16-bit field's largest.
  int number = std::max<int>(ReadInt16(record + kMsgNumberOffset), 0) + 1;
  std::string textPath;
  for (;; ++number) {
    if (number > kHighestMessageNumber) {
      Fail(controlPath, "no message number left: " + std::to_string(kHighestMessageNumber) +
                            " is the highest, message not written");
    }
    textPath = message.AreaDirectory + "GTMSGS\\" + MessageFileName(number);
    if (text::FileExists(run.paths, textPath)) continue;
    const platform::IoError made = platform::CreateNewFile(run.paths, textPath, message.Text);
    if (!made) break;
    // Another node may have taken the number between the test and the create.
    if (text::FileExists(run.paths, textPath)) continue;
    throw platform::RunTimeFailure{made};
  }

  record[kMsgStatusOffset] = 0;
  PutInt16(record + kMsgNumberOffset, static_cast<int16_t>(number));
  // The names come from the BBS's files; their control characters are written as "?", as in
  // the text file.
  TextToFixed(text::Printable(run.screen.title), record + kMsgFromOffset, kMsgTextWidth);
  TextToFixed(text::Printable(message.To), record + kMsgToOffset, kMsgTextWidth);
  TextToFixed(text::Printable(message.Subject), record + kMsgTopicOffset, kMsgTextWidth);
  TextToFixed(run.today.DateUS, record + kMsgDateOffset, kMsgDateWidth);
  PutInt16(record + kMsgNetOffset, message.DestinationNet);
  TextToFixed(run.today.ClockText, record + kMsgTimeOffset, kMsgTimeWidth);
  record[kMsgWeekdayOffset] = static_cast<char>(run.today.TodayWeekday + 1);
  PutInt16(record + kMsgNodeOffset, message.DestinationNode);
  record[kMsgByteOffset] = 1;
  record[kMsgFlagsOffset] = 0;
  std::memset(record + kMsgWordsOffset, 0, kMessageRecordSize - kMsgWordsOffset);

  const std::string_view bytes(record, sizeof record);
  platform::IoError written;
  if (recordEnd == size) {
    written = platform::AppendToFile(run.paths, controlPath, bytes);
  } else {
    platform::RecordFile control;
    written = control.Open(run.paths, controlPath);
    if (!written) written = control.WriteAt(recordEnd, bytes);
  }
  if (written) {
    (void)platform::RemoveFile(run.paths, textPath);
    throw platform::RunTimeFailure{written};
  }
}

}  // namespace vexa::bbsdata
