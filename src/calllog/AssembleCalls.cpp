// The one pass over GT.LOG: each line read, the call in progress built up, finished calls
// handed to RecordCall, the log totals counted on the way.
#include <string>
#include <string_view>

#include "app/Run.h"
#include "bbsdata/UserFile.h"
#include "calllog/CallLog.h"
#include "calllog/CallLogReader.h"
#include "dates/Today.h"
#include "text/Text.h"

namespace vexa::calllog {

namespace {

constexpr int kNamesMax = 80;
constexpr int kPendingTextMax = 14;
constexpr int kSpeedWidth = 5;
constexpr int kLastNameWord = 99;

// The words of one line, found once: the first few as views, and where each begins, so spans
// of words keep the line's own spacing.
class LineWords {
 public:
  static constexpr int kHeld = 6;

  explicit LineWords(std::string_view line) : line_(line) {
    size_t at = 0;
    while (count_ < kHeld) {
      while (at < line.size() && line[at] == ' ') ++at;
      if (at >= line.size()) break;
      const size_t start = at;
      while (at < line.size() && line[at] != ' ') ++at;
      starts_[count_] = start;
      words_[count_++] = line.substr(start, at - start);
    }
    next_ = at;
  }
  // Word n counting from 1, empty when the line has fewer.
  std::string_view Word(int n) const { return n >= 1 && n <= count_ ? words_[n - 1] : ""; }
  // Words first to last (first at most kHeld), from the start of the first to the end of the
  // last one there is; empty when there is no word first.
  std::string_view Span(int first, int last) const {
    if (first < 1 || first > count_) return {};
    const size_t start = starts_[first - 1];
    if (last <= count_) return line_.substr(start, starts_[last - 1] + words_[last - 1].size() - start);
    size_t end = starts_[count_ - 1] + words_[count_ - 1].size();
    size_t at = next_;
    for (int n = count_ + 1; n <= last; ++n) {
      while (at < line_.size() && line_[at] == ' ') ++at;
      if (at >= line_.size()) break;
      while (at < line_.size() && line_[at] != ' ') ++at;
      end = at;
    }
    return line_.substr(start, end - start);
  }

 private:
  std::string_view line_;
  std::string_view words_[kHeld];
  size_t starts_[kHeld] = {};
  int count_ = 0;
  size_t next_ = 0;
};

// A number as the log writes it: leading spaces allowed, anything else not a number.
bool ReadNumber(std::string_view text, int32_t& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text::ParseWholeNumber(text, value);
}

int32_t NumberOrZero(std::string_view text) {
  int32_t value = 0;
  return ReadNumber(text, value) ? value : 0;
}

std::string_view Columns(std::string_view line, size_t first, size_t count) {
  if (line.size() < first) return {};
  return line.substr(first - 1, count);
}

void CountSpeed(LogTotals& totals, std::string_view speed) {
  if (speed == "300") {
    ++totals.baud300;
  } else if (speed == "1200") {
    ++totals.baud1200;
  } else if (speed == "2400") {
    ++totals.baud2400;
  } else if (speed == "9600") {
    ++totals.baud9600;
  } else if (speed == "19200") {
    ++totals.baud19200;
  }
}

std::string SpeedText(std::string_view word) {
  if (word == "Local") return "local";
  std::string speed;
  if (word.size() < static_cast<size_t>(kSpeedWidth)) speed.assign(kSpeedWidth - word.size(), ' ');
  speed += word;
  return text::Cut(speed, kPendingTextMax);
}

class Pass {
 public:
  explicit Pass(Run& run)
      : run_(run), pending_(run.calllog.pending), totals_(run.calllog.totals), reader_(run) {}

  void Go() {
    pending_ = PendingCall{};
    reader_.Open();
    bool atEnd = false;
    do {
      Line(reader_.NextLogLine(atEnd), atEnd);
    } while (!atEnd);
    reader_.Close();
    if (pending_.inCall) RecordCall(run_, false, pending_.sinceMarker);
  }

 private:
  void Line(std::string_view line, bool& atEnd) {
    const LineWords words(line);
    if (words.Word(1) == run_.settings.LogBodge) return;
    int32_t month = 0;
    int32_t day = 0;
    ReadNumber(Columns(line, 1, 2), month);
    if (ReadNumber(Columns(line, 4, 2), day) && day != totals_.previousDay) {
      ++totals_.days;
      totals_.previousDay = day;
    }
    const std::string_view event = words.Word(3);
    if (event == "ANSWER" || event == "CRASH") {
      Answer(words, event == "CRASH", month, day);
    } else if (event == "DISCONNECT") {
      Disconnect(words);
    } else if (event == "PASSWORD:") {
      run_.exitFlags.PasswordLineSeen = true;
    } else if (event == "OPEN") {
      ++pending_.doors;
      ++totals_.doors;
    } else if (event == ";") {
      Remark(words);
    } else if (!pending_.disconnected) {
      Transfer(words, atEnd);
    }
  }

  void Answer(const LineWords& words, bool crash, int month, int day) {
    if (pending_.inCall) RecordCall(run_, false, pending_.sinceMarker);
    pending_.sinceMarker = false;
    pending_.disconnected = false;
    pending_.hasDuration = false;
    pending_.carrierLoss = false;
    pending_.messages = pending_.uploads = pending_.downloads = pending_.doors = 0;
    pending_.uploadNames.clear();
    pending_.downloadNames.clear();
    pending_.markerText.clear();
    run_.exitFlags.PasswordLineSeen = false;
    const std::string_view speed = words.Word(crash ? 5 : 4);
    if (!crash && speed != "Local") CountSpeed(totals_, speed);
    pending_.speed = SpeedText(speed);
    // A netmail call names no caller.
    pending_.caller = crash ? nullptr : bbsdata::FindUserByName(run_, words.Span(5, kLastNameWord));
    pending_.time = text::Cut(dates::FormatClock(words.Word(2), run_.settings.USdate),
                              kPendingTextMax);
    pending_.sortableTime = text::Cut(dates::ClockKey(words.Word(2)), kPendingTextMax);
    pending_.month = month;
    pending_.day = day;
    if (crash) {
      RecordCall(run_, true, false);
    } else {
      pending_.inCall = true;
    }
  }

  void Disconnect(const LineWords& words) {
    if (!pending_.inCall || pending_.disconnected) return;
    pending_.disconnected = true;
    if (!run_.options.duration) return;
    pending_.hasDuration = true;
    const std::string_view length = words.Word(4);
    if (length.size() == 7) {
      pending_.hours = std::string(Columns(length, 1, 1));
      pending_.minutes = std::string(Columns(length, 3, 2));
    } else {
      pending_.hours = std::string(Columns(length, 1, 2));
      pending_.minutes = std::string(Columns(length, 4, 2));
    }
    if (!pending_.minutes.empty() && pending_.minutes.front() == '0') {
      pending_.minutes = pending_.minutes.substr(1);
    }
  }

  void Remark(const LineWords& words) {
    const std::string_view remark = words.Span(4, 5);
    if (remark == "CARRIER LOSS") {
      if (!pending_.disconnected) pending_.carrierLoss = true;
    } else if (remark == "VEXA MSG" || remark == "VEXA Msg") {
      ++pending_.messages;
      ++totals_.messages;
    } else if (remark == "VEXA MsgCount") {
      const int32_t count = NumberOrZero(words.Word(6));
      pending_.messages = count;
      totals_.messages += count;
    } else if (remark == "VEXA Since") {
      if (pending_.inCall) RecordCall(run_, false, pending_.sinceMarker);
      pending_.inCall = true;
      pending_.sinceMarker = true;
      pending_.markerText = text::Cut(words.Span(6, text::kMaxText), kNamesMax);
    }
  }

  void Transfer(const LineWords& words, bool& atEnd) {
    std::string_view direction = words.Word(4);
    int64_t count = 1;
    bool group = false;
    std::string_view fileName;
    if (direction == "TX:" || direction == "RX:") {
      group = words.Word(6) == "FILES";
      if (group) {
        count = NumberOrZero(words.Word(5));
      } else {
        fileName = words.Word(5);
      }
    } else {
      direction = words.Word(3);
      if (direction != "TX:" && direction != "RX:") return;
      fileName = words.Word(4);
    }
    const bool download = direction == "TX:";
    std::string& names = download ? pending_.downloadNames : pending_.uploadNames;
    (download ? pending_.downloads : pending_.uploads) += count;
    (download ? totals_.downloads : totals_.uploads) += count;
    const bool gather = run_.options.names;
    if (!group) {
      if (gather) AddFileName(names, fileName);
      return;
    }
    for (int64_t i = 0; i < count && !atEnd; ++i) {
      const std::string_view line = reader_.NextLogLine(atEnd);
      if (gather) AddFileName(names, LineWords(line).Word(3));
    }
  }

  Run& run_;
  PendingCall& pending_;
  LogTotals& totals_;
  CallLogReader reader_;
};

}  // namespace

void AddFileName(std::string& list, std::string_view fileName) {
  if (list.empty()) {
    list = text::Cut(fileName, kNamesMax);
  } else if (list.size() < 50) {
    list = text::Cut(list + " " + std::string(fileName), kNamesMax);
  } else if (list.back() != '+') {
    list = text::Cut(list + " +", kNamesMax);
  }
}

void AssembleCalls(Run& run) {
  Pass(run).Go();
}

}  // namespace vexa::calllog
