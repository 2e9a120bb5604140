// "mailout": the waiting files of MAILOUT counted, and for each echo the range of the numbers
// of its echomail bags. Only the directory listing is read.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "bbsdata/BbsRun.h"
#include "outbound/MailoutSummary.h"
#include "outbound/OutboundReport.h"
#include "platform/FileSearch.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::outbound {

namespace {

using terminal::Say;

constexpr int kEchoKeyMax = 7;
constexpr int64_t kWorkingEvery = 100;

struct EchoBagGroup {
  std::string EchoKey;
  int64_t LowestBag = 65535;
  int64_t HighestBag = 0;
  bool AnyBag = false;  // a file of kind E or Q gave this echo a number
};

// Characters 2 to 5 of the name as a bag number; -1 when they are not four digits.
int BagNumberOf(const std::string& name) {
  if (name.size() < 5) return -1;
  int number = 0;
  for (size_t i = 1; i <= 4; ++i) {
    const char c = name[i];
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

using text::RightAligned;

}  // namespace

void MailoutSummary(bbsdata::BbsRun& run) {
  terminal::Heading(run.screen, "Mailout summary", true);
  int64_t echoCount = 0;
  int64_t bagCount = 0;
  int64_t shownAt = -1;              // the bag count at the indicator's last turn
  std::vector<EchoBagGroup> groups;  // in the order of their first file
  std::unordered_map<std::string, size_t> groupOf;

  platform::FileSearch search;
  const bool any = search.First(run.paths, MailoutDirectory(run) + "*.*", 0);
  platform::CheckIo(search.Failure());
  for (bool more = any; more; more = search.Next()) {
    if (bagCount % kWorkingEvery == 0 && bagCount != shownAt) {
      terminal::ShowWorking(run.screen, "Reading MAILOUT", run.options.whyQuery);
      shownAt = bagCount;
    }
    const std::string& name = search.Current().name;
    const char kind = name[0];
    if (kind != 'C') ++bagCount;
    const std::string key =
        text::Cut(text::RightPart(name, 3) + "/" + text::Copy(name, 6, 3), kEchoKeyMax);
    if (key[0] != 'E') continue;

    auto [found, created] = groupOf.try_emplace(key, groups.size());
    if (created) {
      groups.push_back(EchoBagGroup{key});
      ++echoCount;
    }
    EchoBagGroup& group = groups[found->second];
    // The range covers the numbers of the echo's E and Q files; a file of another kind with the
    // same number adds nothing new to it.
    const int number = BagNumberOf(name);
    if (number < 0 || (kind != 'E' && kind != 'Q')) continue;
    group.AnyBag = true;
    if (number < group.LowestBag) group.LowestBag = number;
    if (number > group.HighestBag) group.HighestBag = number;
  }
  terminal::ClearWorking(run.screen);

  Say(run.screen, 12, std::to_string(echoCount) + " echos, ");
  Say(run.screen, 12, std::to_string(bagCount) + " bags");
  terminal::NewLine(run.screen);
  // Newest group first, as the list that takes each new group at its head holds them.
  for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
    terminal::SayData(run.screen, 12, "Echo " + group->EchoKey);
    if (!group->AnyBag) {
      Say(run.screen, 5, "  no bags ");
    } else {
      Say(run.screen, 2, " " + RightAligned(group->LowestBag, 4));
      Say(run.screen, 2, "-" + RightAligned(group->HighestBag, 4));
    }
    terminal::NewLine(run.screen);
  }
  terminal::NewLine(run.screen);
}

}  // namespace vexa::outbound
