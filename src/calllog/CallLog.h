// GT.LOG as the visitor lists and the log totals see it: the finished calls (CallRecord), the call
// being assembled (PendingCall), the totals, and the list the "gtlog" command keeps for the run.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "text/FixedText.h"

namespace vexa::calllog {
struct CallLogRun;
}

namespace vexa::bbsdata {
struct UserEntry;
}

namespace vexa::calllog {

// The file-name lists and since-marker texts of the listed calls. Each record holds its own
// copies by number (0: none), so a record never shows names added to a later one; a number
// given back is used again, so a list that keeps only its last few records stays small.
class NameStore {
 public:
  uint32_t Add(std::string_view text);
  std::string_view Text(uint32_t id) const;
  void Release(uint32_t id);

 private:
  std::vector<std::string> texts_ = std::vector<std::string>(1);
  std::vector<uint32_t> free_;
};

// A short text of at most N characters held in place.
template <size_t N>
using ShortText = text::FixedText<N>;

// The part of a clock word that FormatClock looks at.
using ClockWord = ShortText<7>;

// One finished call, as listed. Counts are clamped into 32 bits (they never wrap).
struct CallRecord {
  const bbsdata::UserEntry* caller = nullptr;  // BBS calls only
  int32_t messages = 0;
  int32_t uploads = 0;
  int32_t downloads = 0;
  int32_t doors = 0;
  uint32_t uploadNames = 0;    // NameStore numbers
  uint32_t downloadNames = 0;  //
  uint32_t markerText = 0;     // the text a since marker shows
  ClockWord clock;             // shown through FormatClock
  ShortText<6> speed;
  ShortText<2> hours;
  ShortText<2> minutes;
  uint8_t month = 0;
  uint8_t day = 0;
  bool netmail = false;
  bool hasDuration = false;
  bool carrierLoss = false;
  bool sinceMarker = false;
};

// The call being assembled during a pass. Counts are wide.
struct PendingCall {
  bool inCall = false;
  bool sinceMarker = false;
  bool disconnected = false;
  bool hasDuration = false;
  bool carrierLoss = false;
  ShortText<2> hours;
  ShortText<2> minutes;
  int64_t messages = 0;
  int64_t uploads = 0;
  int64_t downloads = 0;
  int64_t doors = 0;
  std::string uploadNames;    // at most 80; empty is none
  std::string downloadNames;  // at most 80
  std::string markerText;     // at most 80
  ClockWord clock;            // word 2 of the ANSWER or CRASH line
  int month = 0;
  int day = 0;
  ShortText<14> speed;
  const bbsdata::UserEntry* caller = nullptr;
  bool bySysop = false;  // the caller was found and is the sysop
  // The caller's name (as the list holds names), still to be looked up when callerLookup is
  // set: caller and bySysop are then not set yet (RecordCall sets them).
  ShortText<30> callerName;
  uint64_t callerKey = 0;  // the look-up's key (PrepareUserLookup)
  bool callerLookup = false;
};

// The fourteen counts of the log totals, wide so that a busy board's log never wraps them.
struct LogTotals {
  int64_t days = 0;
  int64_t bbsCalls = 0;
  int64_t sysopCalls = 0;
  int64_t localCalls = 0;
  int64_t netmailCalls = 0;
  int64_t baud300 = 0;
  int64_t baud1200 = 0;
  int64_t baud2400 = 0;
  int64_t baud9600 = 0;
  int64_t baud19200 = 0;
  int64_t messages = 0;
  int64_t uploads = 0;
  int64_t downloads = 0;
  int64_t doors = 0;
  int previousDay = 99;
};

// The visitor list in the order the calls were read. With "lastn" only the last LastN records are
// kept (a ring), which is all such a list can show, so its memory does not grow with the log.
// Records are known by sequence number, so LastCallByCaller can name one that has left the ring.
struct VisitorList {
  std::deque<CallRecord> records;  // oldest first
  int64_t appended = 0;            // records appended so far
  size_t window = 0;               // 0: every record kept; else the ring's size
  int64_t lastCallByCaller = -1;   // sequence number, -1 none
  const CallRecord& At(int64_t sequence) const;
  int64_t First() const;  // the oldest sequence number still held
};

// What a pass over GT.LOG (or over one range of it) builds.
struct PassState {
  PendingCall pending;
  LogTotals totals;
  VisitorList visitors;
  NameStore names;
  bool passwordLineSeen = false;
  // The first lines of a range that read the lines of a "FILES" group cut by the range's end.
  int64_t groupLeft = 0;
  bool groupDownload = false;
  // A range read on its own does not know the day before it: the first day number it met.
  int firstDay = 0;
  bool sawDay = false;
  bool rangeOnly = false;  // a range of the log, merged into the whole pass later
};

struct CallLogData {
  bool LogRead = false;  // set by the first "gtlog" of the run
  PassState pass;
  bool anyLineShown = false;
};

}  // namespace vexa::calllog
