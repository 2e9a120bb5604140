// The "gtlog" command: the calls wanted in the visitor list, and one coloured line (and with
// "extra" an activity line) for each call shown.
#include <algorithm>
#include <exception>
#include <string>

#include "bbsdata/CallerSession.h"
#include "bbsdata/SysopFile.h"
#include "bbsdata/UserFile.h"
#include "calllog/AssembleCalls.h"
#include "calllog/CallLogRun.h"
#include "calllog/LogTotals.h"
#include "calllog/VisitorList.h"
#include "config/ValueReaders.h"
#include "dates/Clock.h"
#include "netmail/Nodelist.h"
#include "platform/Threads.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::calllog {

namespace {

constexpr int kListIndent = 19;
constexpr int kPhoneFormMax = 14;

// LastN as the list uses it: a value below 1 counts as 1.
int EffectiveLastN(const CallLogRun& run) {
  return std::max<int>(run.settings.LastN, 1);
}

int32_t Clamped(int64_t count) {
  return static_cast<int32_t>(std::clamp<int64_t>(count, INT32_MIN, INT32_MAX));
}

bool IsSysop(const CallLogRun& run, const bbsdata::UserEntry* caller) {
  return caller != nullptr && caller->Name == run.users.SysopName;
}

void AddRecord(const CallLogRun& run, PassState& pass, bool netmail, bool sinceMarker) {
  const PendingCall& pending = pass.pending;
  VisitorList& list = pass.visitors;
  CallRecord record;
  record.netmail = netmail;
  record.sinceMarker = sinceMarker;
  record.clock = pending.clock;
  record.month = static_cast<uint8_t>(pending.month);
  record.day = static_cast<uint8_t>(pending.day);
  record.speed.Set(pending.speed.View());
  record.messages = Clamped(pending.messages);
  record.uploads = Clamped(pending.uploads);
  record.downloads = Clamped(pending.downloads);
  record.doors = Clamped(pending.doors);
  record.hasDuration = pending.hasDuration;
  record.carrierLoss = pending.carrierLoss;
  const int64_t sequence = list.appended;
  if (!netmail && !sinceMarker) {
    record.caller = pending.caller;
    record.hours = pending.hours;
    record.minutes = pending.minutes;
    if (run.options.sincelast && pending.caller != nullptr &&
        pending.caller->Name == run.caller.CallerName) {
      list.lastCallByCaller = sequence;
    }
  }
  // The first record of a chronological list stands for the caller's last call until a call
  // of theirs is found. (A range of the log leaves that to the pass it is merged into.)
  if (!run.options.reverse && !pass.rangeOnly && list.appended == 0 && list.lastCallByCaller < 0) {
    list.lastCallByCaller = sequence;
  }
  if (list.window > 0 && list.records.size() >= list.window) {
    pass.names.Release(list.records.front().uploadNames);
    pass.names.Release(list.records.front().downloadNames);
    pass.names.Release(list.records.front().markerText);
    list.records.pop_front();
  }
  record.uploadNames = pass.names.Add(pending.uploadNames);
  record.downloadNames = pass.names.Add(pending.downloadNames);
  if (sinceMarker) record.markerText = pass.names.Add(pending.markerText);
  list.records.push_back(record);
  ++list.appended;
}

// A day or month as the list shows it: two digits, 0 in front of one; of a longer number its
// first two.
void AddTwoDigits(terminal::LineBuilder& line, uint8_t number) {
  char digits[2];
  if (number >= 100) {
    digits[0] = static_cast<char>('0' + number / 100);
    digits[1] = static_cast<char>('0' + number / 10 % 10);
  } else {
    digits[0] = static_cast<char>('0' + number / 10);
    digits[1] = static_cast<char>('0' + number % 10);
  }
  line.Add(std::string_view(digits, 2));
}

void ShowLineStart(CallLogRun& run, terminal::LineBuilder& line, const CallRecord& record) {
  run.calllog.anyLineShown = true;
  if (run.options.notime) return;
  if (!run.options.today) {
    line.Say(4, "");
    const bool us = run.settings.USdate;
    AddTwoDigits(line, us ? record.month : record.day);
    line.Add(us ? "-" : "/");
    AddTwoDigits(line, us ? record.day : record.month);
    line.Add(" ");
  }
  line.SayData(12, dates::FormatClock(record.clock.View(), run.settings.USdate));
  line.Say(12, " ");
}

void ShowSpeed(terminal::LineBuilder& line, const CallRecord& record) {
  const std::string_view speed = record.speed.View();
  line.SayData(speed == "local" ? 5 : speed == " 9600" ? 12 : 9, speed);
}

void ShowNetmailLine(CallLogRun& run, terminal::LineBuilder& line, const CallRecord& record) {
  ShowLineStart(run, line, record);
  ShowSpeed(line, record);
  line.Say(10, " ");
  line.AddData(run.settings.Postman);
  line.SendLine();
}

void ShowCaller(CallLogRun& run, terminal::LineBuilder& line, const CallRecord& record) {
  const bbsdata::UserEntry& caller = *record.caller;
  if (IsSysop(run, &caller)) {
    line.Say(6, " ");
    line.AddData(caller.Name);
    line.Say(11, " -");
    line.Say(13, " sysop");
    return;
  }
  line.Say(14, " ");
  line.AddData(caller.Name);
  const netmail::NodelistEntry* node = nullptr;
  // A nodelist that could not be loaded was reported once, before the list; it is not tried
  // again for every line, where its message would break the line in two.
  if (run.options.sysoploc && run.nodelist.NodelistLoaded &&
      !config::NonSysopListed(run.settings, caller.Name)) {
    node = netmail::FindNodeByName(run, caller.Name);
  }
  if (node != nullptr) {
    line.Say(2, " sysop of ");
    line.SayData(13, node->SystemName);
    const std::string_view phone = run.nodelist.PhoneOf(*node);
    const bool number = run.options.sysopnum && (phone.empty() || phone[0] != '*');
    line.Say(9, " ");
    if (number) {
      line.AddData(NationalNumber(phone));
    } else {
      line.AddData(node->Location);
    }
  } else {
    line.Say(2, " from ");
    line.SayData(3, caller.Location);
  }
}

void ShowDuration(terminal::LineBuilder& line, const CallRecord& record) {
  line.Say(2, " for");
  const std::string_view hours = record.hours.View();
  std::string_view minutes = record.minutes.View();
  if (hours != "0") {
    line.Say(12, " ");
    line.AddData(hours);
    line.Say(2, " hr");
  } else if (minutes == "0") {
    minutes = "1";
  }
  if (minutes != "0") {
    line.Say(12, " ");
    line.AddData(minutes);
    line.Say(2, " min");
  }
}

// One entry of the activity line: "  " before the first, ", " before the others.
void EntryStart(terminal::LineBuilder& line, bool& entryShown) {
  line.Say(2, entryShown ? ", " : "  ");
  entryShown = true;
}

void ShowCount(terminal::LineBuilder& line, int32_t count, terminal::ColourCode wordColour,
               terminal::ColourCode countColour, std::string_view lead, std::string_view noun) {
  line.Say(wordColour, lead);
  line.Say(countColour, "");
  line.AddNumber(count, 0);
  line.Say(wordColour, noun);
  if (count > 1) line.Say(wordColour, "s");
}

void ShowTransfers(CallLogRun& run, terminal::LineBuilder& line, int32_t count,
                   std::string_view names, bool& entryShown, terminal::ColourCode wordColour,
                   terminal::ColourCode valueColour, std::string_view lead) {
  const bool withNames = run.options.names;
  if (count <= 0) return;
  if (!(count == 1 || !withNames || entryShown || (!names.empty() && names.back() == '+'))) {
    return;
  }
  EntryStart(line, entryShown);
  if (withNames && count == 1) {
    line.Say(wordColour, lead);
    line.SayData(valueColour, names);
  } else {
    ShowCount(line, count, wordColour, valueColour, lead, " file");
  }
}

// The activity line and the lists of files, each gathered in line and sent whole.
void ShowActivity(CallLogRun& run, terminal::LineBuilder& line, const CallRecord& record) {
  const NameStore& store = run.calllog.pass.names;
  const std::string_view uploads = store.Text(record.uploadNames);
  const std::string_view downloads = store.Text(record.downloadNames);
  bool entryShown = false;
  if (record.messages > 0) {
    EntryStart(line, entryShown);
    ShowCount(line, record.messages, 6, 14, "Entered ", " message");
  }
  if (record.doors > 0) {
    EntryStart(line, entryShown);
    ShowCount(line, record.doors, 5, 13, "Opened ", " door");
  }
  ShowTransfers(run, line, record.uploads, uploads, entryShown, 2, 10, "Uploaded ");
  ShowTransfers(run, line, record.downloads, downloads, entryShown, 4, 12, "Downloaded ");
  if (entryShown) line.SendLine();
  if (run.options.names && record.uploads > 1) {
    line.Say(2, "  Uploaded: ");
    line.SayData(10, uploads);
    line.SendLine();
  }
  if (run.options.names && record.downloads > 1) {
    line.Say(4, "  Downloaded: ");
    line.SayData(12, downloads);
    line.SendLine();
  }
}

// A call's line is gathered in line and sent whole; its activity line, with "extra", after it.
void ShowCallLine(CallLogRun& run, terminal::LineBuilder& line, const CallRecord& record) {
  ShowLineStart(run, line, record);
  if (record.sinceMarker) {
    line.SayData(13, run.calllog.pass.names.Text(record.markerText));
    line.SendLine();
  } else {
    ShowSpeed(line, record);
    ShowCaller(run, line, record);
    if (record.hasDuration) ShowDuration(line, record);
    if (record.carrierLoss) line.Say(12, " Carrier Loss");
    line.SendLine();
  }
  if (run.options.extra) ShowActivity(run, line, record);
}

void ShowRecord(CallLogRun& run, terminal::LineBuilder& line, const CallRecord& record) {
  if (record.netmail) {
    ShowNetmailLine(run, line, record);
  } else {
    ShowCallLine(run, line, record);
  }
}

std::string ListTitle(CallLogRun& run) {
  const session::RunOptions& options = run.options;
  const std::string reverse = options.reverse ? " (in reverse order)" : "";
  if (options.lastn) {
    const int count = EffectiveLastN(run);
    if (count == 1) return "Last visitor";
    return "Last " + std::to_string(count) + " visitors" + reverse;
  }
  if (options.sincelast) return "Since your last call" + reverse;
  return "Recent visitors" + reverse;
}

}  // namespace

std::string NationalNumber(std::string_view phone) {
  if (phone.substr(0, 3) != "44-") return text::Cut(phone, kPhoneFormMax);
  std::string number = "0";
  for (const char c : phone.substr(3)) {
    if (c >= '0' && c <= '9') number += c;
  }
  std::string grouped;
  if (text::Copy(number, 2, 1) == "1") {
    grouped =
        text::Copy(number, 1, 2) + "-" + text::Copy(number, 3, 3) + "-" + text::Copy(number, 6, 4);
  } else if (text::Copy(number, 3, 1) == "1") {
    grouped =
        text::Copy(number, 1, 3) + "-" + text::Copy(number, 4, 3) + "-" + text::Copy(number, 7, 4);
  } else {
    grouped = text::Copy(number, 1, 4) + "-" + text::Copy(number, 5, 6);
  }
  return text::Cut(grouped, kPhoneFormMax);
}

namespace {

bool WantedInList(const CallLogRun& run, const PendingCall& pending, bool netmail,
                  bool sinceMarker) {
  const session::RunOptions& options = run.options;
  if (netmail) {
    if (options.nocrash) return false;
  } else if (!sinceMarker) {
    const bool sysop = pending.bySysop;
    const bool local = pending.speed.View() == "local";
    if (options.nosysop && sysop) return false;
    if (options.nolocal && local) return false;
    if (options.nolocsy && sysop && local) return false;
  }
  const dates::TodayInfo& today = run.today;
  const bool isToday = pending.month == today.TodayMonth && pending.day == today.TodayDay;
  if (options.today && !isToday) return false;
  if (options.last24hr && !isToday) {
    const bool isYesterday =
        pending.month == today.YesterdayMonth && pending.day == today.YesterdayDay;
    if (!isYesterday || !(dates::ClockKey(pending.clock.View()) > today.ClockCompare)) {
      return false;
    }
  }
  return true;
}

}  // namespace

void RecordCall(const CallLogRun& run, PassState& pass, bool netmail, bool sinceMarker) {
  PendingCall& pending = pass.pending;
  if (pending.callerLookup && !netmail && !sinceMarker) {
    // The entry found carries the name looked up, so the sysop test needs no look at the entry.
    pending.callerLookup = false;
    pending.caller =
        bbsdata::FindUserByName(run.users, pending.callerName.View(), pending.callerKey);
    pending.bySysop = pending.caller != nullptr && pending.callerName == run.users.SysopName;
  }
  LogTotals& totals = pass.totals;
  if (netmail) {
    ++totals.netmailCalls;
  } else if (!sinceMarker) {
    ++totals.bbsCalls;
    if (pending.caller != nullptr) {
      if (pending.bySysop) ++totals.sysopCalls;
      if (pending.speed.View() == "local") ++totals.localCalls;
    }
  }
  if ((netmail || sinceMarker || pending.caller != nullptr) &&
      WantedInList(run, pending, netmail, sinceMarker)) {
    AddRecord(run, pass, netmail, sinceMarker);
  }
  pending.inCall = false;
}

namespace {

// The callers of the calls a few lines on are fetched from memory while this one is shown: each
// line reads its caller's entry and, through it, the name and place, which are seldom near the
// last caller's. The entry is asked for first; the texts it points to once it has come.
constexpr int64_t kEntryAhead = 16;
constexpr int64_t kTextsAhead = 8;

void FetchCallerAhead(const VisitorList& list, int64_t entrySequence, int64_t textsSequence) {
  if (entrySequence >= list.First() && entrySequence < list.appended) {
    const bbsdata::UserEntry* caller = list.At(entrySequence).caller;
    if (caller != nullptr) {
      __builtin_prefetch(caller);
      __builtin_prefetch(reinterpret_cast<const char*>(caller) + 64);
    }
  }
  if (textsSequence >= list.First() && textsSequence < list.appended) {
    const bbsdata::UserEntry* caller = list.At(textsSequence).caller;
    if (caller != nullptr) {
      __builtin_prefetch(caller->Name.data());
      __builtin_prefetch(caller->Location.data());
    }
  }
}

void ShowVisitorList(CallLogRun& run) {
  const session::RunOptions& options = run.options;
  const VisitorList& list = run.calllog.pass.visitors;
  terminal::LineBuilder line(run.screen);
  if (!options.reverse) {
    int64_t first = list.First();
    if (!options.lastn && options.sincelast) {
      first = list.lastCallByCaller < 0 ? list.appended : list.lastCallByCaller + 1;
    }
    for (int64_t sequence = std::max(first, list.First()); sequence < list.appended; ++sequence) {
      FetchCallerAhead(list, sequence + kEntryAhead, sequence + kTextsAhead);
      ShowRecord(run, line, list.At(sequence));
    }
    return;
  }
  const int64_t limit = EffectiveLastN(run);
  int64_t shown = 0;
  for (int64_t sequence = list.appended - 1; sequence >= list.First(); --sequence) {
    if (sequence == list.lastCallByCaller) break;
    FetchCallerAhead(list, sequence - kEntryAhead, sequence - kTextsAhead);
    ShowRecord(run, line, list.At(sequence));
    if (options.lastn && ++shown >= limit) break;
  }
}

}  // namespace

void CallLogReport(CallLogRun& run) {
  CallLogReport(run, PassSplit{});
}

void CallLogReport(CallLogRun& run, const PassSplit& split) {
  CallLogData& data = run.calllog;
  if (!text::FileExists(run.paths, run.bbs.CallLogPath)) {
    terminal::SayMissing(run.screen, run.paths, run.bbs.CallLogPath);
    return;
  }
  if (!data.LogRead) {
    data.LogRead = true;
    data.pass = PassState{};
    data.pass.visitors.window = run.options.lastn ? static_cast<size_t>(EffectiveLastN(run)) : 0;
    terminal::Heading(run.screen, ListTitle(run), true);
    // What the calls are put together with is read while the log's threads find their first
    // calls.
    const bool nodelistAlongside = run.options.sysoploc && run.screen.nowork &&
                                   !run.nodelist.NodelistLoaded &&
                                   text::FileExists(run.paths, run.bbs.NodelistPath);
    std::exception_ptr firstFailure;
    const auto first = [&] {
      try {
        if (run.options.sincelast) bbsdata::ReadCallerSession(run);
        bbsdata::ReadUserFile(run);
        bbsdata::ReadSysopName(run);
        run.screen.output.WrapIndent = kListIndent;
        if (run.options.sysoploc && !nodelistAlongside) netmail::LoadNodelist(run);
      } catch (...) {
        firstFailure = std::current_exception();
        throw;
      }
    };
    if (nodelistAlongside) {
      // With no indicator to turn, a nodelist that is there loads meanwhile on a thread of its
      // own: neither shows anything, and a failure of the load comes after one of the files
      // before it and before one of the log's.
      std::exception_ptr nodelistFailure;
      std::exception_ptr passFailure;
      try {
        platform::OnThreadsOrHere(2, [&](size_t share) {
          if (share == 0) {
            AssembleCalls(run, split, first);
            return;
          }
          try {
            netmail::LoadNodelist(run);
            // The list looks its callers up by sysop name: that index is built here too.
            if (run.nodelist.NodelistLoaded) run.nodelist.BySysopName();
          } catch (...) {
            nodelistFailure = std::current_exception();
          }
        });
      } catch (...) {
        passFailure = std::current_exception();
      }
      for (const std::exception_ptr& failure : {firstFailure, nodelistFailure, passFailure}) {
        if (failure) std::rethrow_exception(failure);
      }
    } else {
      AssembleCalls(run, split, first);
    }
  }
  data.anyLineShown = false;
  ShowVisitorList(run);
  if (!data.anyLineShown) {
    terminal::Say(run.screen, 2, "No visitors yet!");
    terminal::NewLine(run.screen);
  }
  terminal::NewLine(run.screen);
  if (run.options.logtots) ShowLogTotals(run);
}

}  // namespace vexa::calllog
