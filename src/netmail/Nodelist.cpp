// NODELIST.BBS: every line becomes one entry in file order; lookups go through indexes that
// give the same entry as a walk of the list from its head.
#include "netmail/Nodelist.h"

#include <string>

#include "app/Run.h"
#include "platform/FileReaders.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::netmail {

namespace {

constexpr int kAddressMax = 7;
constexpr int kLocationColumn = 25;
constexpr int kLocationMax = 13;
constexpr int kSystemColumn = 40;
constexpr int kSystemMax = 21;
constexpr int kSysopColumn = 62;
constexpr int kSysopWidth = 18;
constexpr int kSysopMax = 20;
constexpr int kLookupNameMax = 30;
constexpr int kLinesPerIndicatorTurn = 100;

// The system name field without its trailing ".XX" word; one word stays whole.
std::string SystemNameOf(std::string_view field) {
  const int words = text::WordCount(field);
  if (words > 1) {
    const std::string last = text::ExtractWords(field, words, 1);
    if (!last.empty() && last[0] == '.') return text::ExtractWords(field, 1, words - 1);
  }
  return text::Trim(field, 'B', ' ');
}

}  // namespace

NodelistEntry ParseNodelistLine(std::string_view line) {
  const std::string_view used = line.substr(0, text::kMaxText);
  NodelistEntry entry;
  entry.Address = text::Cut(used, kAddressMax);
  // The whole word: a number of 13 or 14 characters cut at 12 would show the wrong number, and
  // the display form is bounded where it is made.
  entry.Phone = text::ExtractWords(used, 2, 1);
  const std::string location =
      text::Translate(text::Copy(used, kLocationColumn, kLocationMax), " ", "_", ' ');
  entry.Location = text::Cut(text::Trim(location, 'B', ' '), kLocationMax);
  entry.SystemName =
      text::Cut(SystemNameOf(text::Copy(used, kSystemColumn, kSystemMax)), kSystemMax);
  entry.SysopName =
      text::Cut(text::Trim(text::Copy(used, kSysopColumn, kSysopWidth), 'B', ' '), kSysopMax);
  return entry;
}

void LoadNodelist(Run& run) {
  NodelistData& nodelist = run.nodelist;
  if (nodelist.NodelistLoaded) return;
  const std::string& path = run.bbs.NodelistPath;
  if (!text::FileExists(run.paths, path)) {
    terminal::SayMissing(run.screen, run.paths, path);
    return;
  }
  nodelist.Entries.clear();
  nodelist.ByAddress = AddressIndex();
  nodelist.BySysopName.clear();

  platform::TextReader reader;
  platform::CheckIo(reader.Open(run.paths, path));
  std::string line;
  int64_t linesRead = 0;
  // A line is read before the end is tested, so even an empty file gives one entry.
  do {
    if (linesRead % kLinesPerIndicatorTurn == 0) {
      terminal::ShowWorking(run.screen, "Reading NODELIST", run.options.whyQuery);
    }
    ++linesRead;
    platform::CheckIo(reader.ReadLine(line, text::kMaxText));
    nodelist.Entries.push_back(ParseNodelistLine(line));
  } while (!reader.AtEnd());
  reader.Close();

  // Built once the list stops growing, so the pointers stay valid; the first entry of a key
  // keeps it, as a walk from the head would find.
  for (NodelistEntry& entry : nodelist.Entries) {
    nodelist.BySysopName.emplace(entry.SysopName, &entry);
  }
  nodelist.ByAddress = AddressIndex(nodelist.Entries);
  terminal::ClearWorking(run.screen);
  nodelist.NodelistLoaded = true;
}

NodelistEntry* FindNodeByName(Run& run, std::string_view name) {
  const std::string sought = text::Cut(name, kLookupNameMax);
  LoadNodelist(run);
  const auto found = run.nodelist.BySysopName.find(sought);
  return found == run.nodelist.BySysopName.end() ? nullptr : found->second;
}

void ResetNodeStatistics(Run& run) {
  for (NodelistEntry& entry : run.nodelist.Entries) entry.Stats = NodeStatistics{};
}

}  // namespace vexa::netmail
