// A line of GTNET.LOG read into the event it means, word by word.
#include "netmail/LogEvent.h"

#include <cstdint>
#include <string_view>

#include "dates/Clock.h"
#include "dates/Today.h"
#include "netmail/NetmailNumbers.h"
#include "text/Text.h"

namespace vexa::netmail::detail {

namespace {

// Two characters of the line from position (counted from 0) read as a number, leading spaces
// allowed; 0 when they are not one.
int TwoCharNumber(std::string_view line, size_t position) {
  if (position >= line.size()) return 0;
  std::string_view field = line.substr(position, 2);
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  int32_t value = 0;
  return text::ParseWholeNumber(field, value) ? value : 0;
}

}  // namespace

LogEvent ParseLine(std::string_view line, const LineSelection& selection,
                   const AddressIndex* index) {
  LogEvent event;
  WordCursor words{line};
  words.Next();
  const std::string_view time = words.Next();
  if (selection.today || selection.last24hr) {
    const int month = TwoCharNumber(line, 0);
    const int day = TwoCharNumber(line, 3);
    const bool isToday = month == selection.todayMonth && day == selection.todayDay;
    if (selection.today && !isToday) return event;
    if (selection.last24hr && !isToday) {
      const bool isYesterday = month == selection.yesterdayMonth && day == selection.yesterdayDay;
      if (!isYesterday || !(dates::ClockKey(time) > selection.clockCompare)) return event;
    }
  }
  const std::string_view word = words.Next();
  auto remark = [&]() {
    event.kind = LogEvent::kRemark;
    event.a = line;  // the words are taken from it when the remark is used
    return event;
  };
  if (word == "BIRX:" || word == "ZMRX:" || word == "RECV:" || word == "BITX:" || word == "ZMTX:" ||
      word == "XMIT:") {
    event.kind = word[2] == 'R' || word == "RECV:" ? LogEvent::kReceived : LogEvent::kSent;
    event.a = word;
    event.b = words.Next();
    event.c = words.Next();
    event.number = SizeInBytes(event.c);
  } else if (word == "HOST" || word == "ACCEPT") {
    if (words.Next() != "ID:") return remark();
    event.kind = LogEvent::kAddress;
    event.a = words.Next().substr(0, kAddressMax);
    if (index != nullptr) {
      event.system = index->FindNumber(event.a);
      event.entry = index->Entry(event.system);
    }
    words.Next();
    words.Next();
    event.b = words.Next().substr(0, kProgramCodeMax);
  } else if (word == "ANSWER" || word == "CONNECT") {
    event.kind = LogEvent::kConnect;
    event.answer = word == "ANSWER";
    event.a = time;
    event.month = TwoCharNumber(line, 0);
    event.day = TwoCharNumber(line, 3);
    event.number = SpeedOf(words.Next());
    const std::string_view fifth = words.Next();
    if (event.answer) {
      event.crash = fifth == "CRASH!";
    } else {
      words.Next();
      event.crash = words.Next() == "CRASH!";
    }
  } else if (word == "REMOTE") {
    event.kind = LogEvent::kRemote;
    words.Next();
    int32_t serial = 0;
    if (!text::ParseWholeNumber(words.Next(), serial) || serial < INT16_MIN || serial > INT16_MAX) {
      serial = 0;
    }
    event.serial = static_cast<int16_t>(serial);
    event.a = words.Rest().substr(0, kIdentityMax);
  } else if (word == "END") {
    event.kind = LogEvent::kEnd;
  } else if (word == "DISCONNECT") {
    event.kind = LogEvent::kDisconnect;
    event.a = words.Next();
  } else if (word == "START") {
    event.kind = LogEvent::kStart;
  } else if (word == "RECV" || word == "FORWARD" || word == "XMIT" || word == "ECHO" ||
             word == "REPROCESSING") {
    // Nothing to show.
  } else {
    return remark();
  }
  return event;
}

}  // namespace vexa::netmail::detail
