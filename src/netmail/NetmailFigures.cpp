// The figures alone, read in pieces: each piece's lines, parsed as every report parses them,
// folded into its thread's tallies, what it leaves to the lines before it settled in the order
// of the pieces, the re-read a Ctrl-Z calls for, and the tallies put together.
#include "netmail/NetmailFigures.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <thread>
#include <vector>

#include "netmail/LogBatches.h"
#include "netmail/NetmailNumbers.h"
#include "netmail/NetmailRun.h"
#include "netmail/Nodelist.h"
#include "netmail/PiecePool.h"
#include "platform/LineEnds.h"
#include "text/Text.h"

namespace vexa::netmail::detail {

namespace {

constexpr size_t kMaxThreads = 16;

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

// One thread's tallies: a place for every system, but a tally only for those its pieces name,
// so threads by the dozen over a list of systems by the ten thousand cost little memory.
class Tallies {
 public:
  bool empty() const { return slots_.empty(); }
  size_t size() const { return slots_.size(); }
  void resize(size_t systems) { slots_.assign(systems, -1); }
  // Every tally back to none.
  void Reset() {
    std::fill(slots_.begin(), slots_.end(), -1);
    used_.clear();
  }
  Tally& operator[](size_t system) {
    int32_t& slot = slots_[system];
    if (slot < 0) {
      slot = static_cast<int32_t>(used_.size());
      used_.emplace_back();
    }
    return used_[static_cast<size_t>(slot)];
  }
  const Tally* Find(size_t system) const {
    const int32_t slot = slots_[system];
    return slot < 0 ? nullptr : &used_[static_cast<size_t>(slot)];
  }

 private:
  std::vector<int32_t> slots_;
  std::vector<Tally> used_;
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

// What a line of the log means for the figures alone.
Figure FigureOfEvent(const LogEvent& event) {
  Figure figure;
  figure.kind = event.kind;
  figure.answer = event.answer;
  figure.serial = event.serial;
  figure.number = event.number;
  figure.system = event.system;
  figure.text = event.kind == LogEvent::kAddress ? event.b : event.a;
  return figure;
}

// Where the line from at ends: its first CR or LF, or the end of the text.
size_t LineEnd(const char* text, size_t size, size_t at) {
  const char* end = platform::FindLineEnd(text + at, size - at);
  return end == nullptr ? size : static_cast<size_t>(end - text);
}

// Reads a piece of whole lines into its thread's tallies and the figures that rest on the lines
// before it: the lines of the text that begin before stopAt, split as LineSplitter splits them.
void FoldPiece(std::string_view text, size_t stopAt, uint64_t stamp, const LineSelection& selection,
               const AddressIndex* index, Tallies& tallies, PieceFigures& piece) {
  piece.lines = 0;
  piece.received = piece.sent = 0;
  piece.remote = false;
  piece.pending.clear();
  piece.anyAddress = piece.anyConnect = false;
  piece.lastSystem = -1;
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
    const Figure event = FigureOfEvent(ParseLine(line, selection, index));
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

// The figures of the systems from first to last from every thread's tallies.
void MergeTallies(const std::vector<Tallies>& tallies, size_t first, size_t last,
                  std::vector<NodeStatistics>& statistics) {
  for (size_t e = first; e < last; ++e) {
    NodeStatistics& stats = statistics[e];
    const Tally* remote = nullptr;
    const Tally* program = nullptr;
    for (const Tallies& table : tallies) {
      if (table.empty()) continue;  // a thread that read no piece
      const Tally* found = table.Find(e);
      if (found == nullptr) continue;
      const Tally& t = *found;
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

}  // namespace

void ReadFigures(NetmailRun& run, platform::SharedFile& file, const int64_t sizeAtOpen,
                 size_t pieceBytes, const LineSelection& selection, const AddressIndex* addresses,
                 size_t systems, const LinesRead& turnIndicator, size_t threadCount) {
  // The pool's threads are given the figures they merge into, never the run.
  auto& stats = run.nodelist.Stats;
  int64_t fileSize = sizeAtOpen;
  // The waiting thread reads pieces too: one worker fewer, and none more than a short log has
  // pieces for.
  const size_t wanted =
      threadCount != 0 ? std::min(threadCount, kMaxThreads)
                       : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxThreads);
  const size_t logPieces =
      static_cast<size_t>(std::max<int64_t>(sizeAtOpen, 0) / static_cast<int64_t>(pieceBytes)) + 1;
  const size_t threads = std::min(wanted, logPieces) - 1;
  const size_t piecesPerRound = 2 * (threads + 1);
  std::vector<Piece> pieces(piecesPerRound);
  std::vector<Tallies> tallies(threads + 1);
  enum class Step { kRead, kMerge } step = Step::kRead;
  uint64_t firstStamp = 0;
  size_t slices = 1;
  // The log's end when a Ctrl-Z ends it before the end of the file.
  int64_t limit = std::numeric_limits<int64_t>::max();
  PiecePool pool(threads, [&](size_t number, size_t worker) {
    if (step == Step::kMerge) {
      MergeTallies(tallies, systems * number / slices, systems * (number + 1) / slices, stats);
      return;
    }
    Piece& piece = pieces[number];
    piece.Read(file, limit);
    Tallies& mine = tallies[worker];
    if (mine.size() != systems) mine.resize(systems);  // made on the thread that fills it
    size_t stopAt = 0;
    const std::string_view text = piece.error ? std::string_view() : piece.Lines(stopAt);
    FoldPiece(text, stopAt, firstStamp + number, selection, addresses, mine, piece.figures);
  });
  Tallies& settled = tallies[pool.WaiterIndex()];
  // The session state from one piece to the next.
  int32_t current = -1;
  bool inbound = false;
  int64_t speed = 0;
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
      if (piece.anyAddress) current = piece.lastSystem;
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
        platform::CheckIo(file.Size(fileSize));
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
        platform::CheckIo(pieces[i].error);
        if (!pieces[i].ctrlZ) continue;
        if (i + 1 < count) {
          again = true;
          limit = pieces[i].From() + static_cast<int64_t>(pieces[i].size);
        }
        count = i + 1;
        ended = true;
      }
      if (again) {
        for (Tallies& table : tallies) table.Reset();
        current = -1;
        inbound = false;
        speed = 0;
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
  // The tallies put together, system by system, on the pool's threads.
  step = Step::kMerge;
  slices = std::max<size_t>(std::min(systems, piecesPerRound), 1);
  pool.Start(slices);
  pool.Wait();
}

}  // namespace vexa::netmail::detail
