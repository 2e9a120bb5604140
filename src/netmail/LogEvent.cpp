// A line of GTNET.LOG read into the event it means, word by word.
#include "netmail/LogEvent.h"

#include <cstdint>
#include <string_view>

#include "dates/Clock.h"
#include "dates/Today.h"
#include "netmail/NetmailNumbers.h"
#include "text/ByteBits.h"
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

// The words a line's third word can be that mean something.
enum class Keyword : uint8_t {
  kOther,  // a remark
  kReceived,
  kSent,
  kAddress,  // HOST or ACCEPT
  kConnect,  // ANSWER or CONNECT
  kRemote,
  kEnd,
  kDisconnect,
  kStart,
  kIgnored,  // RECV, FORWARD, XMIT, ECHO, REPROCESSING: nothing to show
};

// The length of a word tells the few it can be.
Keyword KeywordOf(std::string_view word) {
  switch (word.size()) {
    case 3:
      if (word == "END") return Keyword::kEnd;
      break;
    case 4:
      if (word == "HOST") return Keyword::kAddress;
      if (word == "RECV" || word == "XMIT" || word == "ECHO") return Keyword::kIgnored;
      break;
    case 5:
      if (word == "BIRX:" || word == "ZMRX:" || word == "RECV:") return Keyword::kReceived;
      if (word == "BITX:" || word == "ZMTX:" || word == "XMIT:") return Keyword::kSent;
      if (word == "START") return Keyword::kStart;
      break;
    case 6:
      if (word == "ANSWER") return Keyword::kConnect;
      if (word == "REMOTE") return Keyword::kRemote;
      if (word == "ACCEPT") return Keyword::kAddress;
      break;
    case 7:
      if (word == "CONNECT") return Keyword::kConnect;
      if (word == "FORWARD") return Keyword::kIgnored;
      break;
    case 10:
      if (word == "DISCONNECT") return Keyword::kDisconnect;
      break;
    case 12:
      if (word == "REPROCESSING") return Keyword::kIgnored;
      break;
    default:
      break;
  }
  return Keyword::kOther;
}

// Where the line's first words stand as the mailer writes them: a date and a time of five
// characters, each followed by a space. Such a line's third word is found from its 13th byte
// on with no search for the first two; any other is read word by word.
bool WrittenByTheMailer(std::string_view line) {
  if (line.size() < 12) return false;
  // Bytes 0-7 hold a space at 5 alone, bytes 4-11 spaces at 5 and 11 alone.
  return text::BitsOf8(line.data(), ' ') == 1u << 5 &&
         text::BitsOf8(line.data() + 4, ' ') == (1u << 1 | 1u << 7);
}

}  // namespace

LogEvent ParseLine(std::string_view line, const LineSelection& selection,
                   const AddressIndex* index) {
  LogEvent event;
  WordCursor words{line};
  std::string_view time;
  if (WrittenByTheMailer(line)) {
    time = line.substr(6, 5);
    words.at = 12;
  } else {
    words.Next();
    time = words.Next();
  }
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
  Keyword keyword = KeywordOf(word);
  if (keyword == Keyword::kAddress && words.Next() != "ID:") keyword = Keyword::kOther;
  switch (keyword) {
    case Keyword::kReceived:
    case Keyword::kSent:
      event.kind = keyword == Keyword::kReceived ? LogEvent::kReceived : LogEvent::kSent;
      event.a = word;
      event.b = words.Next();
      event.c = words.Next();
      event.number = SizeInBytes(event.c);
      break;
    case Keyword::kAddress:
      event.kind = LogEvent::kAddress;
      event.a = words.Next().substr(0, kAddressMax);
      if (index != nullptr) {
        event.system = index->FindNumber(event.a);
        event.entry = index->Entry(event.system);
      }
      words.Next();
      words.Next();
      event.b = words.Next().substr(0, kProgramCodeMax);
      break;
    case Keyword::kConnect: {
      event.kind = LogEvent::kConnect;
      event.answer = word.size() == 6;  // ANSWER; CONNECT is longer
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
      break;
    }
    case Keyword::kRemote: {
      event.kind = LogEvent::kRemote;
      words.Next();
      int32_t serial = 0;
      if (!text::ParseWholeNumber(words.Next(), serial) || serial < INT16_MIN ||
          serial > INT16_MAX) {
        serial = 0;
      }
      event.serial = static_cast<int16_t>(serial);
      event.a = words.Rest().substr(0, kIdentityMax);
      break;
    }
    case Keyword::kEnd:
      event.kind = LogEvent::kEnd;
      break;
    case Keyword::kDisconnect:
      event.kind = LogEvent::kDisconnect;
      event.a = words.Next();
      break;
    case Keyword::kStart:
      event.kind = LogEvent::kStart;
      break;
    case Keyword::kIgnored:
      break;
    case Keyword::kOther:
      event.kind = LogEvent::kRemark;
      event.a = line;  // the words are taken from it when the remark is used
      break;
  }
  return event;
}

}  // namespace vexa::netmail::detail
