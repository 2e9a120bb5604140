#include "netmail/NetmailReport.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

#include "app/Run.h"
#include "dates/Today.h"
#include "netmail/AddressIndex.h"
#include "netmail/LogBatches.h"
#include "netmail/Nodelist.h"
#include "platform/Files.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::netmail {

namespace {

using terminal::NewLine;
using terminal::Say;
using terminal::SayData;

constexpr int kLineMax = 255;
constexpr int kAddressMax = 7;
constexpr int kProgramCodeMax = 3;
constexpr int kFileNameMax = 12;
constexpr int kIdentityMax = 9;
constexpr int kWorkingEvery = 150;
constexpr size_t kBlockSize = size_t{8} << 20;  // each of the two buffers of the log
constexpr size_t kMaxThreads = 16;
constexpr size_t kPiecesPerBlock = 32;  // the figures read the log in pieces of 256 KB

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

// Two characters of the line from position (counted from 0) read as a number, leading spaces
// allowed; 0 when they are not one.
int TwoCharNumber(std::string_view line, size_t position) {
  if (position >= line.size()) return 0;
  std::string_view field = line.substr(position, 2);
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  int32_t value = 0;
  return text::ParseWholeNumber(field, value) ? value : 0;
}

std::string RightAligned(int64_t value, size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

int64_t SaturatingAdd(int64_t a, int64_t b) {
  if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) {
    return std::numeric_limits<int64_t>::max();
  }
  return a + b;
}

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
  // kConnect: time; kAddress: address, program code; kReceived, kSent: event word, file name,
  // size as written; kRemote: identity; kDisconnect: duration; kRemark: the remark.
  std::string_view a, b, c;

  // The kinds that change the per-system figures.
  bool CountsForFigures() const {
    return kind == kConnect || kind == kAddress || kind == kReceived || kind == kSent ||
           kind == kRemote || kind == kEnd;
  }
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
    if (index != nullptr) event.entry = index->Find(event.a);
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

// The session being read: the events of the log in order change the figures and, unless
// "nodetail" is on, write the session lines.
class NetmailSession {
 public:
  explicit NetmailSession(Run& run) : run_(run), detail_(!run.options.nodetail) {}

  void Apply(const LogEvent& event) {
    switch (event.kind) {
      case LogEvent::kNothing:
        break;
      case LogEvent::kStart:
        ++startCount_;
        break;
      case LogEvent::kConnect:
        Connect(event);
        break;
      case LogEvent::kAddress:
        Address(event);
        break;
      case LogEvent::kReceived:
      case LogEvent::kSent:
        Transfer(event);
        break;
      case LogEvent::kRemote:
        if (current_ != nullptr) {
          current_->Stats.SerialNumber = event.serial;
          current_->Stats.RemoteIdentity.assign(event.a.data(), event.a.size());
        }
        break;
      case LogEvent::kEnd:
        if (current_ != nullptr && temporary_ && current_ == &*temporary_) {
          temporary_.reset();
          current_ = nullptr;
        }
        break;
      case LogEvent::kDisconnect:
        Disconnect(event);
        break;
      case LogEvent::kRemark:
        if (remark_.empty()) remark_ = text::Cut(text::ExtractWords(event.a, 3, 97), kLineMax);
        break;
    }
  }

  bool AnySession() const { return anySession_; }

 private:
  void Connect(const LogEvent& event) {
    anySession_ = true;
    identified_ = transferred_ = false;
    remark_.clear();
    inbound_ = event.answer;
    crash_ = event.crash;
    speed_ = event.number;
    if (!detail_) return;
    Say(run_, 15, RightAligned(startCount_, 2));
    std::string date;
    if (!run_.options.today) {
      const std::string month = dates::TwoDigits(std::to_string(event.month));
      const std::string day = dates::TwoDigits(std::to_string(event.day));
      date = run_.settings.USdate ? " " + month + "-" + day : " " + day + "/" + month;
    }
    SayData(run_, event.answer ? 2 : 4,
            date + " " + dates::FormatClock(event.a, run_.settings.USdate));
    Say(run_, speed_ >= 9600 ? 11 : 9, RightAligned(speed_ / 100, 3));
  }

  void Address(const LogEvent& event) {
    identified_ = true;
    NodelistEntry* entry = event.entry;
    run_.nodelist.Current = entry;
    if (entry != nullptr) {
      notInNodelist_ = false;
      current_ = entry;
      NodeStatistics& stats = entry->Stats;
      if (inbound_) {
        ++stats.InboundCalls;
        stats.InboundSpeedSum += speed_;
      } else {
        ++stats.OutboundCalls;
        stats.OutboundSpeedSum += speed_;
      }
    } else {
      notInNodelist_ = true;
      temporary_.emplace();
      current_ = &*temporary_;
    }
    current_->Stats.ProgramCode.assign(event.b.data(), event.b.size());
    if (!detail_) return;
    SayData(run_, notInNodelist_ ? 12 : 14, " " + std::string(event.a));
    SayData(run_, 13, " " + current_->Stats.ProgramCode);
    Say(run_, 6, crash_ ? " C" : " " + run_.output.LineDot);
  }

  void Transfer(const LogEvent& event) {
    const bool received = event.kind == LogEvent::kReceived;
    if (current_ != nullptr) {
      int64_t& total = received ? current_->Stats.BytesReceived : current_->Stats.BytesSent;
      total = SaturatingAdd(total, event.number);
    }
    if (!detail_) return;
    if (!transferred_) {
      const char first = event.a.front();
      const char mailer = received ? 'R' : 'X';
      Say(run_, 9, first == mailer ? "M" : first == 'Z' ? "Z" : "I");
      transferred_ = true;
    }
    // The first character of the file name, the size as the log writes it, and for a mail
    // bundle its net and node.
    const std::string name = text::Cut(event.b, kFileNameMax);
    const char c = name.empty() ? '\0' : name.front();
    std::string shown = " " + name.substr(0, 1) + "-" + std::string(event.c);
    if (c == 'B' || c == 'E' || c == 'Q') {
      shown += "(" + text::RightPart(name, 3) + "/" + text::Copy(name, 6, 3) + ")";
    }
    SayData(run_, received ? 2 : 4, shown);
  }

  void Disconnect(const LogEvent& event) {
    if (!detail_) return;
    if (identified_ && !transferred_) {
      Say(run_, 9, run_.output.LineDot);
      Say(run_, 12, " no work.");
    }
    if (!remark_.empty()) SayData(run_, 12, " " + remark_);
    if (notInNodelist_) Say(run_, 14, " NOT IN NODELIST");
    SayData(run_, 15, " " + text::RightPart(event.a, 5));
    NewLine(run_);
  }

  Run& run_;
  const bool detail_;
  int64_t startCount_ = 0;
  bool inbound_ = false;
  bool crash_ = false;
  int64_t speed_ = 0;
  bool identified_ = false;
  bool transferred_ = false;
  std::string remark_;  // empty at the start of each session
  // Set only by address lines, so both carry over into the sessions that follow.
  bool notInNodelist_ = false;
  NodelistEntry* current_ = nullptr;
  std::optional<NodelistEntry> temporary_;  // the current system when the nodelist lacks it
  bool anySession_ = false;
};

// One system's figures as one thread gathers them. The program code and the remote identity
// are the last written: each carries the stamp of the piece of the log that wrote it, so that
// the latest in the log is the one kept when the threads' figures are put together.
struct Tally {
  int64_t inboundCalls = 0;
  int64_t outboundCalls = 0;
  int64_t inboundSpeedSum = 0;
  int64_t outboundSpeedSum = 0;
  int64_t bytesReceived = 0;
  int64_t bytesSent = 0;
  uint64_t remoteStamp = 0;  // 0: not written
  uint64_t programStamp = 0;
  int16_t serial = 0;
  uint8_t identityLength = 0;
  uint8_t programLength = 0;
  char identity[kIdentityMax] = {};
  char program[kProgramCodeMax] = {};

  // Each keeps the later of two writes, whichever comes first to this thread.
  void SetRemote(uint64_t stamp, int16_t serialNumber, std::string_view text) {
    if (stamp < remoteStamp) return;
    remoteStamp = stamp;
    serial = serialNumber;
    identityLength = static_cast<uint8_t>(std::min<size_t>(text.size(), kIdentityMax));
    std::memcpy(identity, text.data(), identityLength);
  }
  void SetProgram(uint64_t stamp, std::string_view text) {
    if (stamp < programStamp) return;
    programStamp = stamp;
    programLength = static_cast<uint8_t>(std::min<size_t>(text.size(), kProgramCodeMax));
    std::memcpy(program, text.data(), programLength);
  }
};

// What a piece of the log does to the figures that rests on the lines before it: the system
// current when it begins, and the kind and speed of the call in progress. The rest of the
// piece's figures go straight to its thread's tallies.
struct PieceFigures {
  int64_t lines = 0;
  // Before the piece's first address line: files moved and remote identity, for the system
  // current when the piece begins.
  int64_t received = 0;
  int64_t sent = 0;
  bool remote = false;
  int16_t serial = 0;
  uint8_t identityLength = 0;
  char identity[kIdentityMax] = {};
  // Known systems identified before the piece's first connect line: calls of the kind and
  // speed of the call in progress when the piece begins.
  std::vector<int32_t> pending;
  // The last address line of the piece: its system (-1 when the nodelist lacks it).
  bool anyAddress = false;
  int32_t lastSystem = -1;
  // The last connect line of the piece.
  bool anyConnect = false;
  bool inbound = false;
  int64_t speed = 0;
};

// Stamps in the order of the log: a piece's own writes come after what its start leaves to
// the lines before it, and both after every earlier piece.
uint64_t LocalStamp(uint64_t piece) {
  return 2 * piece + 2;
}
uint64_t StartStamp(uint64_t piece) {
  return 2 * piece + 1;
}

// What a line means for the figures alone.
struct Figure {
  LogEvent::Kind kind = LogEvent::kNothing;
  bool answer = false;    // kConnect
  int16_t serial = 0;     // kRemote
  int64_t number = 0;     // kConnect: speed; kReceived, kSent: size in bytes
  int32_t system = -1;    // kAddress: the entry's place in the nodelist
  std::string_view text;  // kAddress: program code; kRemote: identity
};

// The figures' part of ParseLine, word for word the same, for when every line counts.
Figure FigureOfLine(std::string_view line, const AddressIndex* index) {
  Figure figure;
  WordCursor words{line};
  words.Next();
  words.Next();
  const std::string_view word = words.Next();
  switch (word.size()) {
    case 5:
      if (word == "BIRX:" || word == "ZMRX:" || word == "RECV:") {
        figure.kind = LogEvent::kReceived;
      } else if (word == "BITX:" || word == "ZMTX:" || word == "XMIT:") {
        figure.kind = LogEvent::kSent;
      } else {
        return figure;
      }
      words.Next();
      figure.number = SizeInBytes(words.Next());
      return figure;
    case 4:
    case 6:
      if (word == "HOST" || word == "ACCEPT") {
        if (words.Next() != "ID:") return figure;
        figure.kind = LogEvent::kAddress;
        const std::string_view address = words.Next().substr(0, kAddressMax);
        if (index != nullptr) figure.system = index->FindNumber(address);
        words.Next();
        words.Next();
        figure.text = words.Next().substr(0, kProgramCodeMax);
      } else if (word == "ANSWER") {
        figure.kind = LogEvent::kConnect;
        figure.answer = true;
        figure.number = SpeedOf(words.Next());
      } else if (word == "REMOTE") {
        figure.kind = LogEvent::kRemote;
        words.Next();
        int32_t serial = 0;
        if (!text::ParseWholeNumber(words.Next(), serial) || serial < INT16_MIN ||
            serial > INT16_MAX) {
          serial = 0;
        }
        figure.serial = static_cast<int16_t>(serial);
        figure.text = words.Rest().substr(0, kIdentityMax);
      }
      return figure;
    case 7:
      if (word == "CONNECT") {
        figure.kind = LogEvent::kConnect;
        figure.number = SpeedOf(words.Next());
      }
      return figure;
    default:
      return figure;
  }
}

Figure FigureOfEvent(const LogEvent& event, const NodelistEntry* entries) {
  Figure figure;
  figure.kind = event.kind;
  figure.answer = event.answer;
  figure.serial = event.serial;
  figure.number = event.number;
  if (event.entry != nullptr) figure.system = static_cast<int32_t>(event.entry - entries);
  figure.text = event.kind == LogEvent::kAddress ? event.b : event.a;
  return figure;
}

// Where the line from at ends: its first CR or LF, or the end of the text.
size_t LineEnd(const char* text, size_t size, size_t at) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; at + 16 <= size; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    const int found =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
    if (found != 0) return at + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(found)));
  }
#endif
  while (at < size && text[at] != '\r' && text[at] != '\n') ++at;
  return at;
}

// Reads a piece of whole lines into its thread's tallies and the figures that rest on the lines
// before it: the lines of the text that begin before stopAt, split as LineSplitter splits them.
void FoldPiece(std::string_view text, size_t stopAt, uint64_t stamp, const LineSelection& selection,
               const AddressIndex* index, const NodelistEntry* entries, std::vector<Tally>& tallies,
               PieceFigures& piece) {
  piece.lines = 0;
  piece.received = piece.sent = 0;
  piece.remote = false;
  piece.pending.clear();
  piece.anyAddress = piece.anyConnect = false;
  piece.lastSystem = -1;
  const bool everyLine = !selection.today && !selection.last24hr;
  int64_t count = 0;
  int32_t current = -1;
  bool inbound = false;
  int64_t speed = 0;
  // The figures of the current system are gathered here and added to its tally when another
  // system is identified, or at the end: its tally is then fetched while the session is read.
  Tally session;
  auto flush = [&]() {
    if (current < 0) return;
    Tally& tally = tallies[static_cast<size_t>(current)];
    tally.inboundCalls += session.inboundCalls;
    tally.outboundCalls += session.outboundCalls;
    tally.inboundSpeedSum += session.inboundSpeedSum;
    tally.outboundSpeedSum += session.outboundSpeedSum;
    tally.bytesReceived = SaturatingAdd(tally.bytesReceived, session.bytesReceived);
    tally.bytesSent = SaturatingAdd(tally.bytesSent, session.bytesSent);
    if (session.programStamp != 0) {
      tally.SetProgram(session.programStamp,
                       std::string_view(session.program, session.programLength));
    }
    if (session.remoteStamp != 0) {
      tally.SetRemote(session.remoteStamp, session.serial,
                      std::string_view(session.identity, session.identityLength));
    }
  };
  const char* data = text.data();
  const size_t size = text.size();
  for (size_t at = 0; at < stopAt && at < size;) {
    const size_t stop = LineEnd(data, size, at);
    const std::string_view line(data + at, std::min<size_t>(stop - at, kLogLineMax));
    at = stop + 1;
    if (stop < size && data[stop] == '\r' && at < size && data[at] == '\n') ++at;
    ++count;
    const Figure event = everyLine ? FigureOfLine(line, index)
                                   : FigureOfEvent(ParseLine(line, selection, index), entries);
    switch (event.kind) {
      case LogEvent::kConnect:
        piece.anyConnect = true;
        inbound = event.answer;
        speed = event.number;
        break;
      case LogEvent::kAddress: {
        flush();
        piece.anyAddress = true;
        current = event.system;
        if (current < 0) break;
        __builtin_prefetch(&tallies[static_cast<size_t>(current)], 1);
        session = Tally{};
        if (!piece.anyConnect) {
          piece.pending.push_back(current);
        } else if (inbound) {
          session.inboundCalls = 1;
          session.inboundSpeedSum = speed;
        } else {
          session.outboundCalls = 1;
          session.outboundSpeedSum = speed;
        }
        session.SetProgram(LocalStamp(stamp), event.text);
        break;
      }
      case LogEvent::kReceived:
      case LogEvent::kSent: {
        const bool received = event.kind == LogEvent::kReceived;
        int64_t* total = nullptr;
        if (!piece.anyAddress) {
          total = received ? &piece.received : &piece.sent;
        } else if (current >= 0) {
          total = received ? &session.bytesReceived : &session.bytesSent;
        }
        if (total != nullptr) *total = SaturatingAdd(*total, event.number);
        break;
      }
      case LogEvent::kRemote:
        if (!piece.anyAddress) {
          piece.remote = true;
          piece.serial = event.serial;
          piece.identityLength =
              static_cast<uint8_t>(std::min<size_t>(event.text.size(), kIdentityMax));
          std::memcpy(piece.identity, event.text.data(), piece.identityLength);
        } else if (current >= 0) {
          session.SetRemote(LocalStamp(stamp), event.serial, event.text);
        }
        break;
      default:
        // The end of a session only forgets a system the nodelist lacks, whose figures count
        // for nothing; the other lines change no figure.
        break;
    }
  }
  flush();
  piece.lastSystem = current;
  piece.inbound = inbound;
  piece.speed = speed;
  piece.lines = count;
}

// Worker threads that read the pieces of one batch after another. The pieces of a round are
// taken in turn by the workers and by the thread that waits for them.
class PiecePool {
 public:
  using Job = std::function<void(size_t piece, size_t worker)>;

  PiecePool(size_t threads, Job job) : job_(std::move(job)) {
    for (size_t t = 0; t < threads; ++t) {
      try {
        workers_.emplace_back([this, t] { Work(t); });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: the waiting thread reads the rest
      }
    }
  }
  PiecePool(const PiecePool&) = delete;
  PiecePool& operator=(const PiecePool&) = delete;
  ~PiecePool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    start_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  // The worker number the waiting thread reads as: one past the last worker.
  size_t WaiterIndex() const { return workers_.size(); }

  void Start(size_t pieces) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pieces_ = pieces;
      finished_ = 0;
      next_ = 0;
      ++round_;
    }
    start_.notify_all();
  }

  void Wait() {
    RunPieces(WaiterIndex());
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return finished_ == pieces_.load(); });
  }

 private:
  void Work(size_t worker) {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        start_.wait(lock, [&] { return stop_ || round_ != seen; });
        if (stop_) return;
        seen = round_;
      }
      RunPieces(worker);
    }
  }
  void RunPieces(size_t worker) {
    for (;;) {
      const size_t piece = next_.fetch_add(1);
      if (piece >= pieces_.load()) return;
      job_(piece, worker);
      std::lock_guard<std::mutex> lock(mutex_);
      if (++finished_ == pieces_.load()) done_.notify_all();
    }
  }

  Job job_;
  std::mutex mutex_;
  std::condition_variable start_, done_;
  std::atomic<size_t> next_{0};
  std::atomic<size_t> pieces_{0};
  size_t finished_ = 0;
  uint64_t round_ = 0;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

// A number field of the summary: right-aligned in 5, or five spaces when it rests on nothing.
std::string NumberField(int64_t value, bool shown) {
  return shown ? RightAligned(value, 5) : std::string(5, ' ');
}

int64_t Kilobytes(int64_t bytes) {
  const int64_t kilobytes = SaturatingAdd(bytes, 512) / 1024;
  return kilobytes == 0 ? 1 : kilobytes;
}

// The figures of the systems from first to last from every thread's tallies.
void MergeTallies(const std::vector<std::vector<Tally>>& tallies, size_t first, size_t last,
                  std::vector<NodelistEntry>& entries) {
  for (size_t e = first; e < last; ++e) {
    NodeStatistics& stats = entries[e].Stats;
    const Tally* remote = nullptr;
    const Tally* program = nullptr;
    for (const std::vector<Tally>& table : tallies) {
      if (table.empty()) continue;  // a thread that read no piece
      const Tally& t = table[e];
      stats.InboundCalls += t.inboundCalls;
      stats.OutboundCalls += t.outboundCalls;
      stats.InboundSpeedSum += t.inboundSpeedSum;
      stats.OutboundSpeedSum += t.outboundSpeedSum;
      stats.BytesReceived = SaturatingAdd(stats.BytesReceived, t.bytesReceived);
      stats.BytesSent = SaturatingAdd(stats.BytesSent, t.bytesSent);
      if (t.remoteStamp > (remote == nullptr ? 0 : remote->remoteStamp)) remote = &t;
      if (t.programStamp > (program == nullptr ? 0 : program->programStamp)) program = &t;
    }
    if (remote != nullptr) {
      stats.SerialNumber = remote->serial;
      stats.RemoteIdentity.assign(remote->identity, remote->identityLength);
    }
    if (program != nullptr) stats.ProgramCode.assign(program->program, program->programLength);
  }
}

// A piece of the log read on its own: its lines are those that begin in [begin, end). Its text
// starts one byte early, to tell whether a line begins at begin, and runs on far enough to hold
// the first 255 characters of the line that begins last.
struct Piece {
  int64_t begin = 0;
  int64_t end = 0;
  std::vector<char> buffer;
  size_t size = 0;     // bytes of text, up to the file's end or the Ctrl-Z that ends it
  bool ctrlZ = false;  // the Ctrl-Z that ends the log lies in [begin, end)
  platform::IoError error;
  PieceFigures figures;

  int64_t From() const { return begin > 0 ? begin - 1 : 0; }

  // Reads the piece's text, no further than limit.
  void Read(platform::SharedFile& file, int64_t limit) {
    const size_t wanted = static_cast<size_t>(
        std::min<int64_t>(end - From() + static_cast<int64_t>(kLogLineMax) + 1, limit - From()));
    if (buffer.size() < wanted) buffer.resize(wanted);
    size_t got = 0;
    error = file.ReadAt(From(), buffer.data(), wanted, got);
    size = error ? 0 : got;
    ctrlZ = false;
    if (const void* found = std::memchr(buffer.data(), 26, size)) {
      size = static_cast<size_t>(static_cast<const char*>(found) - buffer.data());
      const int64_t at = From() + static_cast<int64_t>(size);
      ctrlZ = at >= begin && at < end;
    }
  }

  // The text from the first line that begins in the piece, and where in it the piece ends.
  std::string_view Lines(size_t& stopAt) const {
    const std::string_view text(buffer.data(), size);
    const size_t endAt = static_cast<size_t>(end - From());
    size_t at = 0;
    if (begin > 0) {
      // The line the byte before begin is part of ends at the first line end from there.
      while (at < text.size() && at < endAt && text[at] != '\n' && text[at] != '\r') ++at;
      if (at >= text.size() || at >= endAt) return {};
      const bool cr = text[at] == '\r';
      ++at;
      if (cr && at < text.size() && text[at] == '\n') ++at;
    }
    if (at >= endAt) return {};
    stopAt = endAt - at;
    return text.substr(at);
  }
};

// The nodelist's addresses as NODELIST.BBS gives them, read the way the nodelist is loaded;
// false when the file is not there or cannot be read.
bool ReadNodelistAddresses(const platform::PathMap& paths, const std::string& path,
                           std::vector<std::string>& addresses) {
  if (!text::FileExists(paths, path)) return false;
  platform::TextReader reader;
  if (reader.Open(paths, path)) return false;
  std::string line;
  do {
    if (reader.ReadLine(line, text::kMaxText)) return false;
    addresses.push_back(text::Cut(std::string_view(line).substr(0, text::kMaxText), kAddressMax));
  } while (!reader.AtEnd());
  return true;
}

// Between the thread that loads the nodelist and the one that reads the log meanwhile with an
// index of the addresses it read for itself: once loaded, the nodelist is compared with them;
// should it differ, the log is read again with the nodelist's own index.
class NodelistHandoff {
 public:
  // The reader's own addresses (null when it found no nodelist); they stay until Await returns.
  void PublishEarly(const std::vector<std::string>* addresses) {
    std::lock_guard<std::mutex> lock(mutex_);
    early_ = addresses;
    earlyReady_ = true;
    changed_.notify_all();
  }
  const std::vector<std::string>* WaitEarly() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return earlyReady_; });
    return early_;
  }
  // same: the loaded nodelist has the reader's addresses; otherwise index is its own (null
  // without a nodelist). failed: the run ends, the figures are not wanted.
  void Publish(bool same, const AddressIndex* index, bool failed) {
    std::lock_guard<std::mutex> lock(mutex_);
    same_ = same;
    index_ = index;
    failed_ = failed;
    ready_ = true;
    changed_.notify_all();
  }
  // False when the run has failed.
  bool Await(bool& same, const AddressIndex*& index) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return ready_; });
    same = same_;
    index = index_;
    return !failed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool earlyReady_ = false;
  const std::vector<std::string>* early_ = nullptr;
  bool ready_ = false, same_ = false, failed_ = false;
  const AddressIndex* index_ = nullptr;
};

// With "nodetail" only the figures are wanted. The log is read in rounds of pieces, each read
// on a pool of threads into buffers of its own and then, once the pieces before it are known to
// hold no Ctrl-Z and no failure, folded into per-thread tallies; what each piece leaves to the
// lines before it is settled in the order of the pieces, as one pass would, and the tallies are
// put together at the end.
template <typename TurnIndicator>
void ReadFigures(Run& run, platform::SharedFile& file, const int64_t sizeAtOpen, size_t pieceBytes,
                 const LineSelection& selection, const AddressIndex* addresses, size_t systems,
                 TurnIndicator& turnIndicator, NodelistHandoff* handoff, size_t threadCount) {
  std::vector<NodelistEntry>& entries = run.nodelist.Entries;
  int64_t fileSize = sizeAtOpen;
  // The waiting thread reads pieces too: one worker fewer, and none more than a short log has
  // pieces for.
  const size_t wanted =
      threadCount != 0 ? std::min(threadCount, kMaxThreads)
                       : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxThreads);
  const size_t logPieces =
      static_cast<size_t>(std::max<int64_t>(sizeAtOpen, 0) / static_cast<int64_t>(pieceBytes)) + 1;
  const size_t threads = std::min(wanted, logPieces) - 1;
  const size_t piecesPerRound = 4 * (threads + 1);
  std::vector<Piece> pieces(piecesPerRound);
  std::vector<std::vector<Tally>> tallies(threads + 1);
  enum class Step { kRead, kMerge } step = Step::kRead;
  uint64_t firstStamp = 0;
  size_t slices = 1;
  // The log's end when a Ctrl-Z ends it before the end of the file.
  int64_t limit = std::numeric_limits<int64_t>::max();
  PiecePool pool(threads, [&](size_t number, size_t worker) {
    if (step == Step::kMerge) {
      MergeTallies(tallies, systems * number / slices, systems * (number + 1) / slices, entries);
      return;
    }
    Piece& piece = pieces[number];
    piece.Read(file, limit);
    std::vector<Tally>& mine = tallies[worker];
    if (mine.size() != systems) mine.resize(systems);  // made on the thread that fills it
    size_t stopAt = 0;
    const std::string_view text = piece.error ? std::string_view() : piece.Lines(stopAt);
    // The entries are only looked at when lines are chosen by day, and then they are loaded.
    const NodelistEntry* list = selection.today || selection.last24hr ? entries.data() : nullptr;
    FoldPiece(text, stopAt, firstStamp + number, selection, addresses, list, mine, piece.figures);
  });
  std::vector<Tally>& settled = tallies[pool.WaiterIndex()];
  // The session state from one piece to the next.
  int32_t current = -1;
  bool inbound = false;
  int64_t speed = 0;
  bool anyAddress = false;
  int64_t lines = 0, linesShown = 0;  // lines settled, and those the indicator has turned for
  auto settle = [&](size_t count) {
    if (settled.size() != systems) settled.resize(systems);
    for (size_t i = 0; i < count; ++i) {
      const PieceFigures& piece = pieces[i].figures;
      lines += piece.lines;
      if (lines > linesShown) {
        turnIndicator(lines - linesShown);
        linesShown = lines;
      }
      if (current >= 0) {
        Tally& tally = settled[static_cast<size_t>(current)];
        tally.bytesReceived = SaturatingAdd(tally.bytesReceived, piece.received);
        tally.bytesSent = SaturatingAdd(tally.bytesSent, piece.sent);
        if (piece.remote) {
          tally.SetRemote(StartStamp(firstStamp + i), piece.serial,
                          std::string_view(piece.identity, piece.identityLength));
        }
      }
      for (const int32_t system : piece.pending) {
        Tally& tally = settled[static_cast<size_t>(system)];
        if (inbound) {
          ++tally.inboundCalls;
          tally.inboundSpeedSum += speed;
        } else {
          ++tally.outboundCalls;
          tally.outboundSpeedSum += speed;
        }
      }
      if (piece.anyAddress) {
        anyAddress = true;
        current = piece.lastSystem;
      }
      if (piece.anyConnect) {
        inbound = piece.inbound;
        speed = piece.speed;
      }
    }
  };

  // Each round reads and folds its pieces at once. A Ctrl-Z ends the log: should pieces after it
  // have been folded already, the log is read again from the start up to the Ctrl-Z (the
  // indicator turning only for lines not yet counted).
  auto readLog = [&]() {
    int64_t offset = 0;
    for (bool ended = false; !ended;) {
      if (offset >= fileSize) {
        // A log that grew while it was read is read on to its new end.
        if (limit != std::numeric_limits<int64_t>::max()) break;
        CheckIo(file.Size(fileSize));
        if (offset >= fileSize) break;
      }
      size_t count = 0;
      for (; count < piecesPerRound && offset < fileSize; ++count) {
        pieces[count].begin = offset;
        offset = std::min<int64_t>(offset + static_cast<int64_t>(pieceBytes), fileSize);
        pieces[count].end = offset;
      }
      step = Step::kRead;
      pool.Start(count);
      pool.Wait();
      // A failure to read ends the run.
      bool again = false;
      for (size_t i = 0; i < count; ++i) {
        CheckIo(pieces[i].error);
        if (!pieces[i].ctrlZ) continue;
        if (i + 1 < count) {
          again = true;
          limit = pieces[i].From() + static_cast<int64_t>(pieces[i].size);
        }
        count = i + 1;
        ended = true;
      }
      if (again) {
        for (std::vector<Tally>& table : tallies) std::fill(table.begin(), table.end(), Tally{});
        current = -1;
        inbound = false;
        speed = 0;
        anyAddress = false;
        lines = 0;
        firstStamp = 0;
        offset = 0;
        fileSize = limit;
        ended = false;
        continue;
      }
      settle(count);
      firstStamp += count;
    }
  };
  readLog();
  if (handoff != nullptr) {
    bool same = false;
    const AddressIndex* index = nullptr;
    if (!handoff->Await(same, index)) return;
    if (!same) {
      // Read again from the start with the nodelist's own index.
      addresses = index;
      systems = index != nullptr ? entries.size() : 0;
      for (std::vector<Tally>& table : tallies) table.clear();
      current = -1;
      inbound = false;
      speed = 0;
      anyAddress = false;
      lines = 0;
      firstStamp = 0;
      limit = std::numeric_limits<int64_t>::max();
      fileSize = sizeAtOpen;
      readLog();
    }
  }

  // The tallies put together, system by system, on the pool's threads.
  step = Step::kMerge;
  slices = std::max<size_t>(std::min(systems, piecesPerRound), 1);
  pool.Start(slices);
  pool.Wait();
  if (anyAddress) {
    run.nodelist.Current = current < 0 ? nullptr : &entries[static_cast<size_t>(current)];
  }
}

}  // namespace

int64_t SizeInBytes(std::string_view word) {
  if (word.empty() || word.size() > 18) return 0;  // 18 digits cannot overflow 64 bits
  int64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

int64_t SpeedOf(std::string_view word) {
  if (word.empty() || word.size() > 10) return 0;
  int64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value > std::numeric_limits<uint32_t>::max() ? 0 : value;
}

void NetmailReport(Run& run) {
  NetmailReport(run, kBlockSize);
}

void NetmailReport(Run& run, size_t blockSize, size_t threads) {
  const std::string& path = run.bbs.GtNetLogPath;
  if (!text::FileExists(run.paths, path)) {
    terminal::SayProblem(run, path + " doesn't exist.");
    return;
  }
  // Only a regular file is read: a fifo or a device there would never end, a directory has no
  // lines (a file search for normal files finds neither).
  platform::FileSearch search;
  if (!search.First(run.paths, path, 0)) {
    CheckIo({platform::kAccessDenied, path, "not a regular file"});
  }
  const bool detail = !run.options.nodetail;
  // The session lines read the log in batches; the figures alone read it in pieces.
  LogBatches batches(blockSize);
  platform::SharedFile file;
  int64_t fileSize = 0;
  if (detail) {
    CheckIo(batches.Open(run.paths, path));
  } else {
    CheckIo(file.Open(run.paths, path));
    CheckIo(file.Size(fileSize));
  }
  if (detail) terminal::Heading(run, "GTNET.LOG report", true);

  LineSelection selection;
  selection.today = run.options.today;
  selection.last24hr = run.options.last24hr;
  selection.todayMonth = run.today.TodayMonth;
  selection.todayDay = run.today.TodayDay;
  selection.yesterdayMonth = run.today.YesterdayMonth;
  selection.yesterdayDay = run.today.YesterdayDay;
  selection.clockCompare = run.today.ClockCompare;
  const size_t pieceBytes = std::max<size_t>(blockSize / kPiecesPerBlock, 1);

  // With the figures alone, every line counting and the nodelist not yet loaded, the log is
  // read on a thread of its own while the nodelist loads, with the addresses that thread reads
  // from NODELIST.BBS for itself; the loaded nodelist is then compared with them.
  std::optional<AddressIndex> index;
  std::vector<std::string> ownAddresses;
  std::optional<AddressIndex> ownIndex;
  NodelistHandoff handoff;
  std::exception_ptr readFailure;
  int64_t linesRead = 0;
  auto countLines = [&linesRead](int64_t lines) { linesRead += lines; };
  std::thread reader;
  if (!detail && !selection.today && !selection.last24hr && !run.nodelist.NodelistLoaded) {
    auto readLog = [&]() {
      bool published = false;
      try {
        const bool found = ReadNodelistAddresses(run.paths, run.bbs.NodelistPath, ownAddresses);
        if (found) ownIndex.emplace(ownAddresses);
        handoff.PublishEarly(found ? &ownAddresses : nullptr);
        published = true;
        ReadFigures(run, file, fileSize, pieceBytes, selection, ownIndex ? &*ownIndex : nullptr,
                    found ? ownAddresses.size() : 0, countLines, &handoff, threads);
      } catch (...) {
        readFailure = std::current_exception();
        if (!published) handoff.PublishEarly(nullptr);
      }
    };
    try {
      reader = std::thread(readLog);
    } catch (const std::system_error&) {
      // No thread to be had: the log is read once the nodelist is loaded.
    }
  }
  struct Joined {
    NodelistHandoff& handoff;
    std::thread& thread;
    bool published = false;
    ~Joined() {
      if (!thread.joinable()) return;
      if (!published) handoff.Publish(false, nullptr, true);
      thread.join();
    }
  } joined{handoff, reader};

  LoadNodelist(run);
  ResetNodeStatistics(run);
  run.output.WrapIndent = run.options.today ? 27 : 33;

  // Without a nodelist (reported once when loading) no system is known.
  bool readAlready = false;
  if (reader.joinable()) {
    const std::vector<std::string>* own = handoff.WaitEarly();
    const std::vector<NodelistEntry>& entries = run.nodelist.Entries;
    bool same = (own != nullptr) == run.nodelist.NodelistLoaded;
    if (same && own != nullptr) {
      same = own->size() == entries.size();
      for (size_t i = 0; same && i < entries.size(); ++i) same = (*own)[i] == entries[i].Address;
    }
    if (!same && run.nodelist.NodelistLoaded) index.emplace(run.nodelist.Entries);
    handoff.Publish(same, index ? &*index : nullptr, false);
    joined.published = true;
    reader.join();
    if (readFailure) std::rethrow_exception(readFailure);
    readAlready = true;
  } else if (run.nodelist.NodelistLoaded) {
    index.emplace(run.nodelist.Entries);
  }
  const AddressIndex* addresses = index ? &*index : nullptr;

  NetmailSession session(run);
  int64_t lineCount = 0;
  // The indicator turns before every 150th line, as it would have while reading them.
  auto turnIndicator = [&](int64_t lines) {
    const int64_t turns = (lineCount + lines + kWorkingEvery - 1) / kWorkingEvery -
                          (lineCount + kWorkingEvery - 1) / kWorkingEvery;
    for (int64_t t = 0; t < turns; ++t) {
      terminal::ShowWorking(run, "Reading GTNET.LOG", run.options.whyQuery);
    }
    lineCount += lines;
  };
  std::string_view text;
  if (detail) {
    while (batches.Next(text)) {
      LineSplitter lines(text);
      std::string_view line;
      while (lines.Next(line)) {
        ++lineCount;
        session.Apply(ParseLine(line, selection, addresses));
      }
    }
  } else if (readAlready) {
    turnIndicator(linesRead);
  } else {
    ReadFigures(run, file, fileSize, pieceBytes, selection, addresses,
                addresses != nullptr ? run.nodelist.Entries.size() : 0, turnIndicator, nullptr,
                threads);
  }
  batches.Close();
  file.Close();
  terminal::ClearWorking(run);
  if (detail) {
    if (!session.AnySession()) {
      Say(run, 2, "No netmail connects");
      NewLine(run);
    }
    NewLine(run);
  }
  if (run.options.nettots) ShowNetmailSummary(run);
}

void ShowNetmailSummary(Run& run) {
  const terminal::OutputState& out = run.output;
  const std::string& bar = out.LineVertical;
  terminal::Heading(run, "Summary of current GTNET.LOG", true);
  NewLine(run);

  Say(run, 12, "        ");
  Say(run, 6, bar);
  Say(run, 11, "Prog ");
  Say(run, 6, bar);
  Say(run, 10, "Serial ");
  Say(run, 6, bar);
  Say(run, 5, "           ");
  Say(run, 6, bar);
  Say(run, 10, " -----Inbound------ ");
  Say(run, 6, bar);
  Say(run, 12, " -----Outbound----- ");
  NewLine(run);

  const std::array<std::pair<terminal::ColourCode, const char*>, 10> titles{{{12, "Net/Node"},
                                                                             {11, "  Num"},
                                                                             {10, " Number"},
                                                                             {13, " Remote ID "},
                                                                             {2, "Answrs"},
                                                                             {9, "AvBaud"},
                                                                             {1, "KBytes"},
                                                                             {4, "Cnncts"},
                                                                             {3, "AvBaud"},
                                                                             {5, "KBytes"}}};
  for (size_t i = 0; i < titles.size(); ++i) {
    if (i > 0) Say(run, 6, bar);
    Say(run, titles[i].first, titles[i].second);
  }
  NewLine(run);

  std::string rule;
  for (int width : {8, 5, 7, 11, 6, 6, 6, 6, 6}) {
    rule += text::Replicate(out.LineHorizontal, width) + out.LineCrossing;
  }
  rule += text::Replicate(out.LineHorizontal, 6);
  Say(run, 6, rule);
  NewLine(run);

  const std::string separator = " " + bar;
  for (const NodelistEntry& entry : run.nodelist.Entries) {
    const NodeStatistics& s = entry.Stats;
    if (s.InboundCalls + s.OutboundCalls == 0) continue;
    SayData(run, 12, entry.Address);
    Say(run, 6, separator);
    SayData(run, s.ProgramCode <= "046" ? 14 : 11, " " + s.ProgramCode);
    Say(run, 6, separator);
    Say(run, 10, " " + NumberField(s.SerialNumber, s.SerialNumber != 0));
    Say(run, 6, separator);
    std::string identity = s.RemoteIdentity;
    if (identity.size() < kIdentityMax) identity.append(kIdentityMax - identity.size(), ' ');
    SayData(run, 13, " " + identity);
    Say(run, 6, separator);
    Say(run, 2, NumberField(s.InboundCalls, s.InboundCalls != 0));
    Say(run, 6, separator);
    Say(run, 9,
        NumberField(s.InboundCalls != 0 ? s.InboundSpeedSum / s.InboundCalls : 0,
                    s.InboundCalls != 0));
    Say(run, 6, separator);
    Say(run, 1, NumberField(Kilobytes(s.BytesReceived), s.BytesReceived != 0));
    Say(run, 6, separator);
    Say(run, 4, NumberField(s.OutboundCalls, s.OutboundCalls != 0));
    Say(run, 6, separator);
    Say(run, 3,
        NumberField(s.OutboundCalls != 0 ? s.OutboundSpeedSum / s.OutboundCalls : 0,
                    s.OutboundCalls != 0));
    Say(run, 6, separator);
    Say(run, 5, NumberField(Kilobytes(s.BytesSent), s.BytesSent != 0));
    NewLine(run);
  }
  NewLine(run);
}

}  // namespace vexa::netmail
