// The "netlog" command: GTNET.LOG opened and the nodelist loaded (with the figures alone, the
// log is read meanwhile), then the log read line by line into the session lines, or in pieces
// for the figures, and the summary after it.
#include "netmail/NetmailReport.h"
#include "netmail/NetmailSummary.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "app/Run.h"
#include "netmail/AddressIndex.h"
#include "netmail/LogBatches.h"
#include "netmail/LogEvent.h"
#include "netmail/NetmailFigures.h"
#include "netmail/NetmailSession.h"
#include "netmail/Nodelist.h"
#include "platform/FileReaders.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::netmail {

namespace {

using detail::kAddressMax;
using detail::LineSelection;
using detail::NetmailSession;
using detail::NodelistHandoff;
using detail::ParseLine;
using detail::ReadFigures;
using terminal::NewLine;
using terminal::Say;

constexpr int kWorkingEvery = 150;
constexpr size_t kBlockSize = size_t{8} << 20;  // each of the two buffers of the log
constexpr size_t kPiecesPerBlock = 32;          // the figures read the log in pieces of 256 KB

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

}  // namespace

void NetmailReport(Run& run) {
  NetmailReport(run, kBlockSize);
}

void NetmailReport(Run& run, size_t blockSize, size_t threads) {
  const std::string& path = run.bbs.GtNetLogPath;
  if (!text::FileExists(run.paths, path)) {
    terminal::SayMissing(run.screen, run.paths, path);
    return;
  }
  const bool detail = !run.options.nodetail;
  // The session lines read the log in batches; the figures alone read it in pieces.
  LogBatches batches(blockSize);
  platform::SharedFile file;
  int64_t fileSize = 0;
  if (detail) {
    platform::CheckIo(batches.Open(run.paths, path));
  } else {
    platform::CheckIo(file.Open(run.paths, path));
    platform::CheckIo(file.Size(fileSize));
  }
  if (detail) terminal::Heading(run.screen, "GTNET.LOG report", true);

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
  const AddressIndex* index = nullptr;  // the nodelist's own, once it is loaded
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
  run.screen.output.WrapIndent = run.options.today ? 27 : 33;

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
    if (!same && run.nodelist.NodelistLoaded) index = &run.nodelist.ByAddress;
    handoff.Publish(same, index, false);
    joined.published = true;
    reader.join();
    if (readFailure) std::rethrow_exception(readFailure);
    readAlready = true;
  } else if (run.nodelist.NodelistLoaded) {
    index = &run.nodelist.ByAddress;
  }
  const AddressIndex* addresses = index;

  NetmailSession session(run);
  int64_t lineCount = 0;
  // The indicator turns before every 150th line, as it would have while reading them.
  auto turnIndicator = [&](int64_t lines) {
    const int64_t turns = (lineCount + lines + kWorkingEvery - 1) / kWorkingEvery -
                          (lineCount + kWorkingEvery - 1) / kWorkingEvery;
    for (int64_t t = 0; t < turns; ++t) {
      terminal::ShowWorking(run.screen, "Reading GTNET.LOG", run.options.whyQuery);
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
  terminal::ClearWorking(run.screen);
  if (detail) {
    if (!session.AnySession()) {
      Say(run.screen, 2, "No netmail connects");
      NewLine(run.screen);
    }
    NewLine(run.screen);
  }
  if (run.options.nettots) ShowNetmailSummary(run);
}

}  // namespace vexa::netmail
