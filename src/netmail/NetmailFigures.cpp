// The figures alone, read in pieces: each piece's lines, parsed as every report parses them,
// gathered session by session; what each piece leaves to the lines before it settled in the
// order of the pieces; and the sessions put into the statistics, each system's by one thread.
#include "netmail/NetmailFigures.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "netmail/LogBatches.h"
#include "netmail/NetmailNumbers.h"
#include "netmail/NetmailRun.h"
#include "netmail/Nodelist.h"
#include "netmail/PiecePool.h"
#include "platform/HostMemory.h"
#include "platform/LineEnds.h"

namespace vexa::netmail::detail {

namespace {

constexpr size_t kMaxThreads = 16;
// The systems are shared out among more parts than there are threads, so that a thread the host
// lets wait holds up only a small part when the sessions go into the statistics.
constexpr size_t kPartsPerThread = 4;
constexpr size_t kMaxParts = kMaxThreads * kPartsPerThread;
// The pieces read before their sessions go into the statistics: what the sessions take is
// bounded by the window, not by the log. A log a little longer than a window is read as one,
// rather than with a window of its last few lines.
constexpr size_t kWindowPieces = 256;
constexpr size_t kLongestWindow = kWindowPieces * 5 / 4;

// What a run of a piece's lines leaves to one system's figures: the lines from an address line
// to the next, or those before the piece's first address line (for the system current when the
// piece begins, which only the pieces before it can tell).
struct SessionFigures {
  uint64_t key = 0;  // the address as the index packs it
  int64_t received = 0;
  int64_t sent = 0;
  uint32_t speed = 0;       // of the call the address line counts, when ownConnect
  bool ownConnect = false;  // a connect line of the piece comes before the address line
  bool inbound = false;
  bool remote = false;  // a REMOTE line gave the serial number and identity
  uint8_t part = 0;     // the share of the systems whose thread puts the session in
  int16_t serial = 0;
  uint8_t programLength = 0;
  uint8_t identityLength = 0;
  char program[kProgramCodeMax] = {};
  char identity[kIdentityMax] = {};

  void SetRemote(int16_t serialNumber, std::string_view text) {
    remote = true;
    serial = serialNumber;
    identityLength = static_cast<uint8_t>(std::min<size_t>(text.size(), kIdentityMax));
    std::memcpy(identity, text.data(), identityLength);
  }
};

// The thread whose share of the systems holds an address.
uint8_t PartOf(uint64_t key, size_t parts) {
  return static_cast<uint8_t>(((key * 0x9E3779B97F4A7C15ull) >> 32) % parts);
}

// A piece of the log read on its own: its lines are those that begin in [begin, end). Its text
// starts one byte early, to tell whether a line begins at begin, and runs on far enough to hold
// the first 255 characters of the line that begins last.
struct Piece {
  int64_t begin = 0;
  int64_t end = 0;
  size_t size = 0;     // bytes of text, up to the file's end or the Ctrl-Z that ends it
  bool ctrlZ = false;  // the Ctrl-Z that ends the log lies in [begin, end)
  platform::IoError error;
  int64_t lines = 0;
  SessionFigures head;  // the lines before the first address line
  // Its sessions are kept by the worker that read it (Workspace), from firstSession on; the
  // places of those of share p of the systems, in log order, are its workspace's byPart from
  // partStarts[p] to partStarts[p + 1].
  size_t worker = 0;
  size_t firstSession = 0;
  size_t sessionCount = 0;
  uint32_t partStarts[kMaxParts + 1] = {};
  // The address of its last session.
  uint64_t lastKey = 0;
  uint8_t lastPart = 0;
  // The last connect line.
  bool anyConnect = false;
  bool inbound = false;
  uint32_t speed = 0;
  // Settled from the pieces before it: the system current when it begins, and the kind and
  // speed of the call in progress then.
  bool startInSession = false;
  uint64_t startKey = 0;
  uint8_t startPart = 0;
  bool startInbound = false;
  uint32_t startSpeed = 0;

  int64_t From() const { return begin > 0 ? begin - 1 : 0; }

  // The most a piece's text takes.
  static size_t BufferSize(size_t pieceBytes) { return pieceBytes + kLogLineMax + 2; }

  // Reads the piece's text into a buffer of BufferSize.
  void Read(platform::SharedFile& file, char* buffer) {
    const size_t wanted = static_cast<size_t>(end - From()) + kLogLineMax + 1;
    size_t got = 0;
    error = file.ReadAt(From(), buffer, wanted, got);
    size = error ? 0 : got;
    ctrlZ = false;
    if (const void* found = std::memchr(buffer, 26, size)) {
      size = static_cast<size_t>(static_cast<const char*>(found) - buffer);
      const int64_t at = From() + static_cast<int64_t>(size);
      ctrlZ = at >= begin && at < end;
    }
  }

  // The text from the first line that begins in the piece, and where in it the piece ends.
  std::string_view Lines(const char* buffer, size_t& stopAt) const {
    const std::string_view text(buffer, size);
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

// What a worker fills, made before the workers start so that they need not grow the memory
// they share while the others use it: its buffer, and the sessions of the pieces it reads in a
// window with room for pieces of typical lines.
struct Workspace {
  char* buffer = nullptr;
  std::vector<SessionFigures> sessions;
  std::vector<uint32_t> byPart;  // places in sessions

  void Clear() {
    sessions.clear();
    byPart.clear();
  }
};

// All that a read of the figures holds: a window's pieces, the workers' buffers and
// workspaces, and the pool, which goes first, so no worker outlives what it works in.
struct Work {
  std::vector<Piece> pieces;
  std::unique_ptr<char[]> buffers;
  std::vector<Workspace> spaces;
  std::optional<PiecePool> pool;
};

// Where the line from at ends: its first CR or LF, or the end of the text.
size_t LineEnd(const char* text, size_t size, size_t at) {
  const char* end = platform::FindLineEnd(text + at, size - at);
  return end == nullptr ? size : static_cast<size_t>(end - text);
}

// Reads the lines of the text that begin before stopAt, split as LineSplitter splits them, into
// the piece's sessions.
void FoldPiece(std::string_view text, size_t stopAt, const LineSelection& selection, size_t parts,
               Piece& piece, Workspace& space) {
  piece.lines = 0;
  piece.head = SessionFigures{};
  std::vector<SessionFigures>& sessions = space.sessions;
  piece.firstSession = sessions.size();
  piece.anyConnect = false;
  piece.inbound = false;
  piece.speed = 0;
  int64_t count = 0;
  SessionFigures* session = &piece.head;
  const char* data = text.data();
  const size_t size = text.size();
  for (size_t at = 0; at < stopAt && at < size;) {
    const size_t stop = LineEnd(data, size, at);
    const std::string_view line(data + at, std::min<size_t>(stop - at, kLogLineMax));
    at = stop + 1;
    if (stop < size && data[stop] == '\r' && at < size && data[at] == '\n') ++at;
    ++count;
    const LogEvent event = ParseLine(line, selection, nullptr);
    switch (event.kind) {
      case LogEvent::kConnect:
        piece.anyConnect = true;
        piece.inbound = event.answer;
        piece.speed = static_cast<uint32_t>(event.number);
        break;
      case LogEvent::kAddress: {
        session = &sessions.emplace_back();
        session->key = AddressIndex::Key(event.a);
        session->part = PartOf(session->key, parts);
        session->ownConnect = piece.anyConnect;
        session->inbound = piece.inbound;
        session->speed = piece.speed;
        session->programLength = static_cast<uint8_t>(event.b.size());
        std::memcpy(session->program, event.b.data(), event.b.size());
        break;
      }
      case LogEvent::kReceived:
        session->received = SaturatingAdd(session->received, event.number);
        break;
      case LogEvent::kSent:
        session->sent = SaturatingAdd(session->sent, event.number);
        break;
      case LogEvent::kRemote:
        session->SetRemote(event.serial, event.a);
        break;
      default:
        // The end of a session only forgets a system the nodelist lacks, whose figures count
        // for nothing; the other lines change no figure.
        break;
    }
  }
  piece.lines = count;
  piece.sessionCount = sessions.size() - piece.firstSession;
  if (piece.sessionCount > 0) {
    piece.lastKey = sessions.back().key;
    piece.lastPart = sessions.back().part;
  }
  // The sessions' places by share, each share's in log order.
  const size_t first = space.byPart.size();
  std::fill(piece.partStarts, piece.partStarts + parts + 1, 0);
  for (size_t i = piece.firstSession; i < sessions.size(); ++i)
    ++piece.partStarts[sessions[i].part + 1];
  uint32_t next[kMaxParts + 1];
  piece.partStarts[0] = static_cast<uint32_t>(first);
  for (size_t p = 0; p < parts; ++p) {
    next[p] = piece.partStarts[p];
    piece.partStarts[p + 1] += piece.partStarts[p];
  }
  space.byPart.resize(first + piece.sessionCount);
  for (size_t i = piece.firstSession; i < sessions.size(); ++i) {
    space.byPart[next[sessions[i].part]++] = static_cast<uint32_t>(i);
  }
}

// What the lines of a session moved and the remote identity they gave.
void AddTransfers(NodeStatistics& stats, const SessionFigures& session) {
  stats.BytesReceived = SaturatingAdd(stats.BytesReceived, session.received);
  stats.BytesSent = SaturatingAdd(stats.BytesSent, session.sent);
  if (session.remote) {
    stats.SerialNumber = session.serial;
    stats.RemoteIdentity.Set(std::string_view(session.identity, session.identityLength));
  }
}

// The sessions of the settled pieces, in order, whose systems are in one share of them. Each
// looks up its system in the index and then adds to that system's figures, both places far
// apart in memory: the sessions are taken a batch at a time, the index's slots fetched a few
// sessions ahead of their look-ups, and each system's figures as soon as it is known.
void PutSessions(const std::vector<Piece>& pieces, size_t count, uint8_t part,
                 const std::vector<Workspace>& spaces, const AddressIndex& index,
                 std::vector<NodeStatistics>& statistics) {
  constexpr size_t kBatch = 64;
  constexpr size_t kAhead = 8;
  // A session of the share, or the lines of a piece before its first address line, which belong
  // to the system current when the piece begins and count no call.
  struct Entry {
    const SessionFigures* session;
    const Piece* piece;
    uint64_t key;  // of the lines before the first address line; a session's is its own
    bool call;
  };
  Entry batch[kBatch];
  int32_t systems[kBatch];
  size_t n = 0;
  const auto keyOf = [&](size_t k) { return batch[k].call ? batch[k].session->key : batch[k].key; };
  // The sessions lie in the memory of the thread that read them: each was asked for when it
  // joined the batch; their index slots are asked for a few ahead, then their systems' figures.
  const auto put = [&] {
    for (size_t k = 0; k < std::min(n, kAhead); ++k) index.Prefetch(keyOf(k));
    for (size_t k = 0; k < n; ++k) {
      if (k + kAhead < n) index.Prefetch(keyOf(k + kAhead));
      systems[k] = index.FindKey(keyOf(k));
      if (systems[k] >= 0) __builtin_prefetch(&statistics[static_cast<size_t>(systems[k])], 1);
    }
    for (size_t k = 0; k < n; ++k) {
      if (systems[k] < 0) continue;
      const SessionFigures& session = *batch[k].session;
      NodeStatistics& stats = statistics[static_cast<size_t>(systems[k])];
      if (batch[k].call) {
        const Piece& piece = *batch[k].piece;
        const bool inbound = session.ownConnect ? session.inbound : piece.startInbound;
        const int64_t speed = session.ownConnect ? session.speed : piece.startSpeed;
        stats.CountCall(inbound, speed);
        stats.ProgramCode.Set(std::string_view(session.program, session.programLength));
      }
      AddTransfers(stats, session);
    }
    n = 0;
  };
  const auto take = [&](const Entry& entry) {
    batch[n++] = entry;
    if (n == kBatch) put();
  };
  for (size_t i = 0; i < count; ++i) {
    const Piece& piece = pieces[i];
    if (piece.startInSession && piece.startPart == part) {
      take({&piece.head, &piece, piece.startKey, false});
    }
    const Workspace& space = spaces[piece.worker];
    for (size_t at = piece.partStarts[part]; at < piece.partStarts[part + 1u]; ++at) {
      const SessionFigures* session = &space.sessions[space.byPart[at]];
      __builtin_prefetch(session);
      take({session, &piece, 0, true});
    }
  }
  put();
}

}  // namespace

void ReadFigures(NetmailRun& run, platform::SharedFile& file, const int64_t sizeAtOpen,
                 size_t pieceBytes, const LineSelection& selection,
                 const NodelistLoad& loadNodelist, const LinesRead& turnIndicator,
                 size_t threadCount) {
  int64_t fileSize = sizeAtOpen;
  // The waiting thread reads pieces too: one worker fewer, and none more than a short log has
  // pieces for.
  const size_t wanted =
      threadCount != 0 ? std::min(threadCount, kMaxThreads)
                       : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxThreads);
  const size_t logPieces =
      static_cast<size_t>(std::max<int64_t>(sizeAtOpen, 0) / static_cast<int64_t>(pieceBytes)) + 1;
  const size_t threads = std::min(wanted, logPieces) - 1;
  const size_t workers = threads + 1;
  const size_t parts = workers == 1 ? 1 : workers * kPartsPerThread;
  auto work = std::make_unique<Work>();
  std::vector<Piece>& pieces = work->pieces;
  std::vector<Workspace>& spaces = work->spaces;
  pieces.resize(logPieces <= kLongestWindow ? logPieces : kWindowPieces);
  const size_t bufferSize = Piece::BufferSize(pieceBytes);
  work->buffers = std::make_unique_for_overwrite<char[]>(workers * bufferSize);
  spaces.resize(workers);
  // Room for a fair share of the window's sessions and as much again, at a session in 128 bytes.
  const size_t room = 2 * pieces.size() * (pieceBytes / 128 + 1) / workers + 16;
  for (size_t w = 0; w < workers; ++w) {
    spaces[w].buffer = work->buffers.get() + w * bufferSize;
    spaces[w].sessions.reserve(room);
    spaces[w].byPart.reserve(room);
  }
  enum class Step { kRead, kPut } step = Step::kRead;
  const AddressIndex* index = nullptr;
  size_t settled = 0;  // pieces of the window whose sessions go in
  // The statistics are made ready once the nodelist is loaded, by the first job of the first
  // window that begins after that. The window has one job more than its pieces, taken after all
  // of them, which waits for the nodelist if need be, so that they are ready before it ends.
  size_t statisticsJob = SIZE_MAX;
  std::atomic<bool> statisticsDue{false};
  const auto makeStatisticsReady = [&] {
    if (statisticsDue.load(std::memory_order_relaxed) && statisticsDue.exchange(false)) {
      // The room made for them is fresh memory: its pages are asked for in one request.
      std::vector<NodeStatistics>& stats = run.nodelist.Stats;
      platform::PreparePagesForWriting(stats.data(), stats.capacity() * sizeof(NodeStatistics));
      ResetNodeStatistics(run);
    }
  };
  enum class Nodelist { kLoading, kLoaded, kNone } nodelistState = Nodelist::kLoading;
  std::mutex nodelistMutex;
  std::condition_variable nodelistChanged;
  const auto nodelistIs = [&](Nodelist state) {
    {
      std::lock_guard<std::mutex> lock(nodelistMutex);
      nodelistState = state;
    }
    nodelistChanged.notify_all();
  };
  PiecePool& pool = work->pool.emplace(threads, [&](size_t number, size_t worker) {
    if (step == Step::kRead && number == statisticsJob) {
      std::unique_lock<std::mutex> lock(nodelistMutex);
      nodelistChanged.wait(lock, [&] { return nodelistState != Nodelist::kLoading; });
      lock.unlock();
      makeStatisticsReady();
      return;
    }
    if (step == Step::kPut) {
      PutSessions(pieces, settled, static_cast<uint8_t>(number), spaces, *index,
                  run.nodelist.Stats);
      return;
    }
    if (statisticsJob != SIZE_MAX) makeStatisticsReady();
    Piece& piece = pieces[number];
    Workspace& space = spaces[worker];
    piece.worker = worker;
    piece.Read(file, space.buffer);
    size_t stopAt = 0;
    const std::string_view text =
        piece.error ? std::string_view() : piece.Lines(space.buffer, stopAt);
    FoldPiece(text, stopAt, selection, parts, piece, space);
  });
  // A failure that ends the run here ends the workers before what their jobs use is gone.
  struct PoolEnd {
    std::unique_ptr<Work>& work;
    ~PoolEnd() {
      if (work) work->pool.reset();
    }
  } poolEnd{work};
  // What the pieces so far leave to the next: the system current, and the call in progress.
  bool inSession = false;
  uint64_t currentKey = 0;
  uint8_t currentPart = 0;
  bool inbound = false;
  uint32_t speed = 0;
  auto settle = [&](size_t count) {
    for (size_t i = 0; i < count; ++i) {
      Piece& piece = pieces[i];
      if (piece.lines > 0) turnIndicator(piece.lines);
      piece.startInSession = inSession;
      piece.startKey = currentKey;
      piece.startPart = currentPart;
      piece.startInbound = inbound;
      piece.startSpeed = speed;
      if (piece.sessionCount > 0) {
        inSession = true;
        currentKey = piece.lastKey;
        currentPart = piece.lastPart;
      }
      if (piece.anyConnect) {
        inbound = piece.inbound;
        speed = piece.speed;
      }
    }
  };

  // The nodelist is loaded here while the first pieces are read; then, while the pieces are
  // read on, a worker makes its statistics ready (in room made here, so that the worker
  // allocates nothing) and this thread indexes its addresses. A run that
  // ends here (a failure to load) lets that job go.
  struct JobLetGo {
    const std::function<void()> letGo;
    ~JobLetGo() { letGo(); }
  } letGo{[&] {
    if (nodelistState == Nodelist::kLoading) nodelistIs(Nodelist::kNone);
  }};
  auto prepareNodelist = [&](bool onTheJob) -> const AddressIndex* {
    // The addresses are indexed as the list is read, each entry at hand then.
    run.nodelist.IndexAddressesAsRead = true;
    loadNodelist();
    NodelistData& nodelist = run.nodelist;
    if (!nodelist.NodelistLoaded) {
      ResetNodeStatistics(run);
      nodelistIs(Nodelist::kNone);
      return nullptr;  // no system is known
    }
    if (onTheJob) {
      nodelist.Stats.reserve(nodelist.Entries.size());
      statisticsDue = true;
      nodelistIs(Nodelist::kLoaded);
    } else {
      ResetNodeStatistics(run);
    }
    return &nodelist.ByAddress();
  };

  // Each window's pieces are read and parsed at once; a Ctrl-Z ends the log, and the pieces
  // after it count for nothing.
  bool loaded = false;
  int64_t offset = 0;
  for (bool ended = false; !ended;) {
    if (offset >= fileSize) {
      // A log that grew while it was read is read on to its new end.
      platform::CheckIo(file.Size(fileSize));
      if (offset >= fileSize) break;
    }
    size_t count = 0;
    for (; count < pieces.size() && offset < fileSize; ++count) {
      pieces[count].begin = offset;
      offset = std::min<int64_t>(offset + static_cast<int64_t>(pieceBytes), fileSize);
      pieces[count].end = offset;
    }
    for (Workspace& space : spaces) space.Clear();
    step = Step::kRead;
    if (!loaded) {
      statisticsJob = count;
      pool.Start(count + 1);
      loaded = true;
      index = prepareNodelist(true);
    } else {
      statisticsJob = SIZE_MAX;
      pool.Start(count);
    }
    pool.Wait();
    // A failure to read ends the run.
    for (size_t i = 0; i < count; ++i) {
      platform::CheckIo(pieces[i].error);
      if (pieces[i].ctrlZ) {
        count = i + 1;
        ended = true;
      }
    }
    settle(count);
    if (index != nullptr) {
      settled = count;
      step = Step::kPut;
      pool.Start(parts);
      pool.Wait();
    }
  }
  if (!loaded) prepareNodelist(false);
  // The workers end while the report goes on, so that the process has no threads left to end;
  // what they read with is given back with the run's memory.
  pool.LetGo();
  run.figuresWork = std::move(work);
}

}  // namespace vexa::netmail::detail
