// What one line of GTNET.LOG means, read apart from the session it belongs to: the words of the
// line, the event they make, and which lines count (all, today's, or the last 24 hours').
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "netmail/AddressIndex.h"
#include "netmail/Nodelist.h"

namespace vexa::netmail::detail {

constexpr int kAddressMax = 7;
constexpr int kProgramCodeMax = 3;
constexpr int kIdentityMax = 9;

// The words of a line one after another (words are separated by spaces); an empty word once
// the line has no more.
struct WordCursor {
  std::string_view line;
  size_t at = 0;

  std::string_view Next() {
    while (at < line.size() && line[at] == ' ') ++at;
    const size_t begin = at;
    while (at < line.size() && line[at] != ' ') ++at;
    return line.substr(begin, at - begin);
  }
  // The rest of the line from the next word to the end of its last word.
  std::string_view Rest() {
    while (at < line.size() && line[at] == ' ') ++at;
    size_t end = line.size();
    while (end > at && line[end - 1] == ' ') --end;
    return line.substr(at, end - at);
  }
};

// What one line of the log means, read apart from the session it belongs to, so that lines can
// be read on several threads. The texts point into the line.
struct LogEvent {
  enum Kind : uint8_t {
    kNothing,  // passed over, or a word with no effect
    kStart,
    kConnect,
    kAddress,
    kReceived,
    kSent,
    kRemote,
    kEnd,
    kDisconnect,
    kRemark,
  };
  Kind kind = kNothing;
  bool answer = false;  // kConnect: an inbound session
  bool crash = false;   // kConnect
  int16_t serial = 0;   // kRemote
  int month = 0;        // kConnect: the line's date
  int day = 0;
  int64_t number = 0;              // kConnect: speed; kReceived, kSent: size in bytes
  NodelistEntry* entry = nullptr;  // kAddress: the system, when the nodelist holds it
  int32_t system = -1;             // kAddress: that system's place in the nodelist
  // kConnect: time; kAddress: address, program code; kReceived, kSent: event word, file name,
  // size as written; kRemote: identity; kDisconnect: duration; kRemark: the remark.
  std::string_view a, b, c;
};

// Which lines count: all, today's, or those of the last 24 hours.
struct LineSelection {
  bool today = false;
  bool last24hr = false;
  int todayMonth = 0, todayDay = 0, yesterdayMonth = 0, yesterdayDay = 0;
  std::string clockCompare;
};

// Reads a line; touches nothing but the event, so that it may run on any thread.
LogEvent ParseLine(std::string_view line, const LineSelection& selection,
                   const AddressIndex* index);

}  // namespace vexa::netmail::detail
