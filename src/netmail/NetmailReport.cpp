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

#include "netmail/AddressIndex.h"
#include "netmail/LogBatches.h"
#include "netmail/LogEvent.h"
#include "netmail/NetmailFigures.h"
#include "netmail/NetmailRun.h"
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
using detail::ParseLine;
using detail::ReadFigures;
using terminal::NewLine;
using terminal::Say;

constexpr int kWorkingEvery = 150;
constexpr size_t kBlockSize = size_t{8} << 20;  // each of the two buffers of the log
constexpr size_t kPiecesPerBlock = 128;         // the figures read the log in pieces of 64 KB

}  // namespace

void NetmailReport(NetmailRun& run) {
  NetmailReport(run, kBlockSize);
}

void NetmailReport(NetmailRun& run, size_t blockSize, size_t threads) {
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

  // The nodelist is loaded before the first line is read; with the figures alone, while the
  // log's first pieces are read, which need it not.
  auto loadNodelist = [&]() {
    LoadNodelist(run);
    run.screen.output.WrapIndent = run.options.today ? 27 : 33;
  };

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
    loadNodelist();
    ResetNodeStatistics(run);
    // Without a nodelist (reported once when loading) no system is known.
    const AddressIndex* addresses =
        run.nodelist.NodelistLoaded ? &run.nodelist.ByAddress() : nullptr;
    while (batches.Next(text)) {
      LineSplitter lines(text);
      std::string_view line;
      while (lines.Next(line)) {
        ++lineCount;
        session.Apply(ParseLine(line, selection, addresses));
      }
    }
  } else {
    ReadFigures(run, file, fileSize, pieceBytes, selection, loadNodelist, turnIndicator, threads);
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
