// The message-area scan. GTMDIR.BBS is read line by line; each area the caller may read has its
// MESSAGE.CTL read in large blocks of whole records and, for the reading figures, its
// USER_MSG.CTL twice (the second pass counts the members at or above the average). Members are
// named through the user file's index. Counts and sums are wide, so a large base never wraps them.
#include "bbsdata/AreaScan.h"

#include <cstring>
#include <string>
#include <vector>

#include "bbsdata/AppendLog.h"
#include "bbsdata/BbsRun.h"
#include "bbsdata/CallerSession.h"
#include "bbsdata/MessageArea.h"
#include "bbsdata/MessageWriter.h"
#include "bbsdata/SysopFile.h"
#include "bbsdata/UserFile.h"
#include "config/ValueReaders.h"
#include "netmail/Nodelist.h"
#include "platform/FileReaders.h"
#include "platform/FileSearch.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::bbsdata {

namespace {

using terminal::NewLine;
using terminal::Say;
using terminal::SayCoded;
using terminal::SayData;

constexpr size_t kMessageBlockRecords = 2048;   // 256 KB of control records per read
constexpr size_t kLastReadBlockRecords = 8192;  // 128 KB of last-read records per read

struct Scan {
  // The options in force for this command.
  bool unread = false;
  bool entered = false;
  bool since = false;
  bool msgcount = false;
  bool totals = false;
  bool activity = false;
  bool acticols = false;
  bool members = false;
  bool excsysop = false;

  std::string callerName;
  bool callerIsSysop = false;
  const UserEntry* excludedSysop = nullptr;

  // Per run.
  int64_t newCount = 0;
  int64_t total = 0;
  int64_t areaCount = 0;
  bool foundAny = false;

  // Per area.
  const AreaLine* area = nullptr;
  int64_t messageCount = 0;
  int64_t memberCount = 0;
  int64_t highestRead = 0;
  int64_t sum = 0;
  int64_t average = 0;
  int64_t beyond = 0;
};

using text::RightAligned;

// The text of a fixed field equals the given text: the bytes before the field's first NUL, or
// the empty text for a field that holds no NUL.
bool FieldIs(const char* field, size_t width, std::string_view text) {
  const void* nul = std::memchr(field, 0, width);
  if (nul == nullptr) return text.empty();
  const size_t length = static_cast<size_t>(static_cast<const char*>(nul) - field);
  return length == text.size() && std::memcmp(field, text.data(), length) == 0;
}

// Reads until the buffer is full or the file ends; returns the bytes read.
size_t ReadBlock(platform::SharedFile& file, std::vector<char>& buffer) {
  size_t filled = 0;
  while (filled < buffer.size()) {
    size_t got = 0;
    platform::CheckIo(file.Read(buffer.data() + filled, buffer.size() - filled, got));
    if (got == 0) break;
    filled += got;
  }
  return filled;
}

// Opens one of an area's files. A file that is not there is reported and the area goes on
// without it; any other failure ends the run.
bool OpenAreaFile(BbsRun& run, platform::SharedFile& file, const std::string& path) {
  const platform::IoError error = file.Open(run.paths, path);
  if (error.code == platform::kFileNotFound || error.code == platform::kPathNotFound) {
    terminal::ClearWorking(run.screen);
    terminal::SayMissing(run.screen, run.paths, path);
    return false;
  }
  platform::CheckIo(error);
  return true;
}

void AppendTagLine(BbsRun& run, const std::string& line, terminal::ColourCode colour) {
  bbsdata::AppendLogLine(run, text::Cut(line, text::kMaxText));
  SayData(run.screen, colour, line);
  NewLine(run.screen);
}

void ShowAreaName(BbsRun& run, const AreaLine& area) {
  Say(run.screen, 2, "Area: ");
  SayCoded(run.screen, area.Name, 73, false);
  NewLine(run.screen);
}

void ListUnread(BbsRun& run, Scan& scan, const MessageRecord& message, bool& headerShown) {
  run.exitFlags.UnreadMailFound = true;
  terminal::ClearWorking(run.screen);
  scan.foundAny = true;
  if (!headerShown) {
    ShowAreaName(run, *scan.area);
    headerShown = true;
  }
  Say(run.screen, 6, "  Msg ");
  Say(run.screen, 14, std::to_string(message.Number));
  Say(run.screen, 6, " from ");
  SayData(run.screen, 14, message.From);
  Say(run.screen, 6, " to ");
  SayData(run.screen, 14, message.To);
  Say(run.screen, 6, " topic ");
  SayData(run.screen, 14, message.Topic);
  NewLine(run.screen);
}

// One area's MESSAGE.CTL: counts its messages, lists unread personal mail and, when lookForNew,
// lists or counts the messages entered in the period.
void ScanAreaMessages(BbsRun& run, Scan& scan, bool lookForNew) {
  scan.messageCount = 0;
  platform::SharedFile file;
  if (!OpenAreaFile(run, file, scan.area->Directory + "MESSAGE.CTL")) return;
  const std::string& name = scan.callerName;
  const int32_t logon = run.caller.LogonStamp;
  const int32_t now = run.today.NowStamp;
  const int32_t timeStamp = run.settings.TimeStamp;
  int64_t inUse = 0;
  bool headerShown = false;
  MessageStamper stamper;
  std::vector<char> block(kMessageBlockRecords * kMessageRecordSize);
  for (;;) {
    const size_t got = ReadBlock(file, block);
    // A fragment shorter than a record at the end of the file holds no message.
    const size_t records = got / kMessageRecordSize;
    for (size_t i = 0; i < records; ++i) {
      const char* record = block.data() + i * kMessageRecordSize;
      if (record[kMsgStatusOffset] != 0) continue;
      ++inUse;
      if (scan.unread && (record[kMsgFlagsOffset] & 1) == 0 && record[kMsgNetOffset] == 0 &&
          record[kMsgNetOffset + 1] == 0 && record[kMsgNodeOffset] == 0 &&
          record[kMsgNodeOffset + 1] == 0 &&
          (FieldIs(record + kMsgToOffset, kMsgTextWidth, name) ||
           (scan.callerIsSysop && FieldIs(record + kMsgToOffset, kMsgTextWidth, "Sysop")))) {
        ListUnread(run, scan, DecodeMessageRecord(record), headerShown);
        continue;
      }
      if (!lookForNew) continue;
      // Only the date and time are taken out of every record; the rest only for a new one.
      const int32_t stamp = stamper.StampOf(record);
      const bool isNew = (scan.entered && logon <= stamp && stamp <= now) ||
                         (scan.since && timeStamp <= stamp && stamp <= now);
      if (!isNew) continue;
      if (scan.msgcount) {
        ++scan.newCount;
        continue;
      }
      terminal::ClearWorking(run.screen);
      run.exitFlags.NewMessagesFound = true;
      const MessageRecord message = DecodeMessageRecord(record);
      // The fields go into GT.LOG: a control character in them must not make a line of its own.
      AppendTagLine(run,
                    run.today.LogLinePrefix + "   ; VEXA Msg " + text::Printable(message.Time) +
                        " " + text::Printable(scan.area->Directory) + " " +
                        text::Printable(message.To),
                    10);
    }
    if (got < block.size()) break;
  }
  file.Close();
  // The first record in use is the area's own, not a message.
  scan.messageCount = inUse > 0 ? inUse - 1 : 0;
}

// One pass over USER_MSG.CTL, giving each record that counts to visit.
template <typename Visit>
bool ForEachLastRead(BbsRun& run, Scan& scan, Visit visit) {
  platform::SharedFile file;
  if (!OpenAreaFile(run, file, scan.area->Directory + "USER_MSG.CTL")) return false;
  std::vector<char> block(kLastReadBlockRecords * kLastReadRecordSize);
  for (;;) {
    const size_t got = ReadBlock(file, block);
    const size_t records = got / kLastReadRecordSize;
    for (size_t i = 0; i < records; ++i) {
      const LastReadRecord record = DecodeLastReadRecord(block.data() + i * kLastReadRecordSize);
      if (record.Status != 0) continue;
      if (scan.excludedSysop != nullptr && record.UserNumber == scan.excludedSysop->UserNumber) {
        continue;
      }
      visit(record);
    }
    if (got < block.size()) break;
  }
  file.Close();
  return true;
}

void ScanLastRead(BbsRun& run, Scan& scan) {
  scan.memberCount = scan.highestRead = scan.sum = scan.average = scan.beyond = 0;
  const bool read = ForEachLastRead(run, scan, [&](const LastReadRecord& record) {
    if (record.UserNumber != 0) ++scan.memberCount;
    if (record.LastRead > scan.highestRead) scan.highestRead = record.LastRead;
    scan.sum += record.LastRead;
    if (!scan.members) return;
    if (const UserEntry* user = FindUserByNumber(run, record.UserNumber)) {
      SayData(run.screen, 4, "        " + user->Name);
      if (user->Name.size() < 30) Say(run.screen, 4, std::string(30 - user->Name.size(), ' '));
      Say(run.screen, 5, RightAligned(record.LastRead, 5));
      NewLine(run.screen);
    }
  });
  if (!read || scan.memberCount == 0) return;
  scan.average = scan.sum / scan.memberCount;
  // The members at or above the average take a second pass, made only where the totals line
  // shows them.
  if (!(scan.totals && scan.activity)) return;
  ForEachLastRead(run, scan, [&](const LastReadRecord& record) {
    if (record.LastRead >= scan.average) ++scan.beyond;
  });
}

void ShowTotalsLine(BbsRun& run, const Scan& scan) {
  Say(run.screen, 15, RightAligned(scan.messageCount, 5));
  Say(run.screen, 2, " messages in ");
  SayCoded(run.screen, scan.area->Name, 61, false);
  NewLine(run.screen);
  if (!scan.activity) return;
  Say(run.screen, 4, "      ");
  Say(run.screen, 4, std::to_string(scan.memberCount));
  Say(run.screen, 5, scan.memberCount == 1 ? " member," : " members,");
  Say(run.screen, 3, " highest read ");
  Say(run.screen, 2, std::to_string(scan.highestRead));
  if (scan.memberCount != 0) {
    Say(run.screen, 6, " average read ");
    Say(run.screen, 9, std::to_string(scan.average) + ", ");
    Say(run.screen, 14, std::to_string(scan.beyond));
    Say(run.screen, 10, scan.beyond == 1 ? " member beyond this" : " members beyond this");
  }
  NewLine(run.screen);
}

void ShowColumnsRow(BbsRun& run, const Scan& scan) {
  const terminal::OutputState& out = run.screen.output;
  SayCoded(run.screen, scan.area->Name, 59, true);
  Say(run.screen, 6, out.LineVertical);
  Say(run.screen, 11, RightAligned(scan.memberCount, 5));
  Say(run.screen, 6, " " + out.LineVertical);
  Say(run.screen, 10, RightAligned(scan.messageCount, 5));
  Say(run.screen, 6, " " + out.LineVertical);
  Say(run.screen, 13, RightAligned(scan.average, 5));
  NewLine(run.screen);
}

void ShowColumnTitles(BbsRun& run) {
  const terminal::OutputState& out = run.screen.output;
  Say(run.screen, 4, "       ");
  Say(run.screen, 6, out.LineVertical);
  Say(run.screen, 11, " Usrs ");
  Say(run.screen, 6, out.LineVertical);
  Say(run.screen, 10, " Msgs ");
  Say(run.screen, 6, out.LineVertical);
  Say(run.screen, 13, " Avrg");
  NewLine(run.screen);
  Say(run.screen, 6,
      text::Replicate(out.LineHorizontal, 59) + out.LineCrossing +
          text::Replicate(out.LineHorizontal, 6) + out.LineCrossing +
          text::Replicate(out.LineHorizontal, 6) + out.LineCrossing +
          text::Replicate(out.LineHorizontal, 5));
  NewLine(run.screen);
}

// The file time of an area's MESSAGE.CTL as a MinuteStamp; false when the file is not there.
bool ControlFileStamp(BbsRun& run, const AreaLine& area, int32_t& stamp) {
  platform::FileSearch search;
  if (!search.First(run.paths, area.Directory + "MESSAGE.CTL", platform::kAttrArchive)) {
    return false;
  }
  stamp = dates::StampOfFileTime(search.Current().packedTime);
  return true;
}

void ScanArea(BbsRun& run, Scan& scan, const AreaLine& area) {
  scan.area = &area;
  scan.messageCount = 0;
  scan.memberCount = scan.highestRead = scan.sum = scan.average = scan.beyond = 0;

  if (scan.entered || scan.since) {
    // A file older than the period holds nothing new; it is read only when the unread mail
    // or the figures of the report need it.
    int32_t stamp = 0;
    if (!ControlFileStamp(run, area, stamp)) {
      terminal::ClearWorking(run.screen);
      terminal::SayMissing(run.screen, run.paths, area.Directory + "MESSAGE.CTL");
    } else {
      const bool changed = (scan.entered && stamp >= run.caller.LogonStamp) ||
                           (scan.since && stamp >= run.settings.TimeStamp);
      if (changed || scan.unread || scan.totals || scan.acticols) {
        ScanAreaMessages(run, scan, changed);
      }
    }
  } else {
    ScanAreaMessages(run, scan, false);
  }

  // The indicator goes before anything of this area is written.
  if (scan.members || scan.totals || scan.acticols) terminal::ClearWorking(run.screen);
  if (scan.members) {
    ShowAreaName(run, area);
    Say(run.screen, 10, std::string(35, ' '));
    Say(run.screen, 10, "LastRead");
    NewLine(run.screen);
  }
  if (scan.activity || scan.acticols || scan.members) ScanLastRead(run, scan);
  scan.total += scan.messageCount;
  ++scan.areaCount;
  if (scan.totals) {
    ShowTotalsLine(run, scan);
  } else if (scan.acticols) {
    ShowColumnsRow(run, scan);
  }
}

}  // namespace

void ScanMessageAreas(BbsRun& run) {
  const std::string& listPath = run.bbs.AreaListPath;
  if (!text::FileExists(run.paths, listPath)) {
    terminal::SayMissing(run.screen, run.paths, listPath);
    return;
  }
  platform::TextReader areas;
  platform::CheckIo(areas.Open(run.paths, listPath));
  ReadSysopName(run);

  const session::RunOptions& options = run.options;
  bbsdata::CallerSession& caller = run.caller;
  if (options.sysop) {
    caller.CallerName = run.users.SysopName;
    caller.CallerLevel = 0;
  } else {
    bbsdata::ReadCallerSession(run);
  }

  Scan scan;
  scan.unread = options.unread;
  scan.entered = options.entered;
  scan.msgcount = options.msgcount;
  scan.totals = options.totals;
  scan.activity = options.activity;
  scan.acticols = options.acticols;
  scan.members = options.members;
  scan.excsysop = options.excsysop;
  scan.callerName = caller.CallerName;
  scan.callerIsSysop = caller.CallerName == run.users.SysopName;

  if (scan.excsysop || scan.members) ReadUserFile(run);
  if (scan.excsysop) scan.excludedSysop = FindUserByName(run, run.users.SysopName);

  bool skipEcho = false;
  if (!scan.callerIsSysop && !config::NonSysopListed(run.settings, caller.CallerName) &&
      !options.entered && !options.since) {
    skipEcho = netmail::NodelistHasSysop(run, caller.CallerName);
  }

  if (scan.unread) {
    scan.foundAny = false;
    terminal::Heading(run.screen, "Scanning for unread personal mail", true);
  } else if (options.entered || options.since) {
    terminal::Heading(run.screen, "Scanning for new messages", true);
  } else {
    terminal::Heading(run.screen, "Message areas report", !scan.acticols);
  }

  // Without a logon moment (no GTUSER.BBS, or the sysop option) there is no session to scan:
  // every message of the base would count as entered during it.
  if (scan.entered && (run.settings.LastScan > caller.CallerFileStamp || caller.LogonStamp == 0)) {
    Say(run.screen, 12, "No session, scan cancelled");
    NewLine(run.screen);
    scan.entered = false;
  }
  scan.since =
      options.since && run.settings.SelectedStamp != nullptr && run.settings.TimeStamp != 0;

  if (scan.acticols) ShowColumnTitles(run);
  if (scan.since) {
    AppendTagLine(run,
                  run.today.LogLinePrefix + "   ; VEXA Since " +
                      text::Printable(run.settings.SelectedStamp->StampName),
                  12);
  }

  const bool periodScan = scan.entered || scan.since;
  std::string line;
  while (!areas.AtEnd()) {
    platform::CheckIo(areas.ReadLine(line, text::kMaxText));
    AreaLine area;
    if (!ParseAreaLine(line, area)) continue;
    if (periodScan || (scan.unread && !scan.totals)) {
      terminal::ShowWorking(run.screen, "Reading GTMDIR", options.whyQuery);
    }
    if (!AreaOpenTo(area, caller.CallerLevel, options.sysop)) continue;
    if (!periodScan && skipEcho && IsEchoArea(area.Name, run.settings.EchoString)) continue;
    ScanArea(run, scan, area);
  }
  areas.Close();
  terminal::ClearWorking(run.screen);

  if (scan.totals) {
    Say(run.screen, 15, "-----");
    NewLine(run.screen);
    Say(run.screen, 15, RightAligned(scan.total, 5));
    Say(run.screen, 2, " messages in ");
    Say(run.screen, 15, std::to_string(scan.areaCount));
    Say(run.screen, 2, " areas to which you have access");
  }
  if (scan.unread && !scan.foundAny) {
    Say(run.screen, 2, "Sorry, no unread personal mail for you");
    NewLine(run.screen);
  }
  if (scan.since) {
    if (scan.msgcount) {
      AppendTagLine(
          run, run.today.LogLinePrefix + "   ; VEXA MsgCount " + std::to_string(scan.newCount), 13);
    }
    run.settings.TimeStamp = 0;
  }
  if (periodScan) run.settings.LastScan = run.today.NowStamp;
  NewLine(run.screen);
}

}  // namespace vexa::bbsdata
