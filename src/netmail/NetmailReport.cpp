#include "netmail/NetmailReport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/Run.h"
#include "dates/Today.h"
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
constexpr size_t kBlockSize = size_t{1} << 20;

// GTNET.LOG's lines, read in large blocks: a line ends at CR LF, LF or a lone CR, a Ctrl-Z ends
// the file, and only the first 255 characters of a line are kept, as the 16 KB text reader
// gives them. Line ends are found with memchr, and each kind is looked for once per block.
class LogLines {
 public:
  platform::IoError Open(const platform::PathMap& paths, std::string_view path) {
    return file_.Open(paths, path);
  }
  void Close() { file_.Close(); }

  // The next line in line; false at the end of the file.
  bool Next(std::string_view& line) {
    bool partial = false;  // part of the line has gone to carry_ already
    carry_.clear();
    for (;;) {
      if (start_ == end_) {
        if (eof_) {
          if (!partial) return false;
          line = carry_;
          return true;
        }
        Fill();
        continue;
      }
      const char* data = buffer_.data();
      if (nextLf_ < start_) nextLf_ = Find('\n');
      if (nextCr_ < start_) nextCr_ = Find('\r');
      const size_t stop = std::min(nextLf_, nextCr_);
      if (stop == end_) {
        Keep(data + start_, end_ - start_);
        partial = true;
        start_ = end_;
        continue;
      }
      const char* begin = data + start_;
      const size_t length = stop - start_;
      start_ = stop + 1;
      if (data[stop] == '\r') {
        if (start_ < end_) {
          if (data[start_] == '\n') ++start_;
        } else {
          skipLf_ = true;  // its LF may open the next block
        }
      }
      if (partial) {
        Keep(begin, length);
        line = carry_;
      } else {
        line = std::string_view(begin, std::min<size_t>(length, kLineMax));
      }
      return true;
    }
  }

 private:
  size_t Find(char c) const {
    const void* at = std::memchr(buffer_.data() + start_, c, end_ - start_);
    return at == nullptr ? end_
                         : static_cast<size_t>(static_cast<const char*>(at) - buffer_.data());
  }
  void Keep(const char* bytes, size_t length) {
    if (carry_.size() < kLineMax) carry_.append(bytes, std::min(length, kLineMax - carry_.size()));
  }
  void Fill() {
    start_ = end_ = 0;
    size_t got = 0;
    CheckIo(file_.Read(buffer_.data(), buffer_.size(), got));
    if (got == 0) {
      eof_ = true;
      return;
    }
    if (const void* ctrlZ = std::memchr(buffer_.data(), 26, got)) {
      got = static_cast<size_t>(static_cast<const char*>(ctrlZ) - buffer_.data());
      eof_ = true;
    }
    end_ = got;
    if (skipLf_ && end_ > 0 && buffer_[0] == '\n') start_ = 1;
    skipLf_ = false;
    // The first line end of each kind in this block; each is looked for again only once the
    // reading has passed it.
    nextLf_ = Find('\n');
    nextCr_ = Find('\r');
  }

  platform::SharedFile file_;
  std::vector<char> buffer_ = std::vector<char>(kBlockSize);
  std::string carry_;
  size_t start_ = 0;
  size_t end_ = 0;
  size_t nextLf_ = 0;
  size_t nextCr_ = 0;
  bool eof_ = false;
  bool skipLf_ = false;
};

// Words 1 to 8 of a line (words are separated by spaces), empty where the line has fewer.
struct LineWords {
  std::array<std::string_view, 9> word{};  // word[0] is unused

  explicit LineWords(std::string_view line) {
    size_t at = 0;
    for (size_t n = 1; n < word.size(); ++n) {
      while (at < line.size() && line[at] == ' ') ++at;
      if (at >= line.size()) break;
      size_t end = at;
      while (end < line.size() && line[end] != ' ') ++end;
      word[n] = line.substr(at, end - at);
      at = end;
    }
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

// The state of the session being read.
struct NetmailSession {
  int64_t startCount = 0;
  bool inbound = false;
  bool crash = false;
  int64_t speed = 0;
  bool identified = false;
  bool transferred = false;
  std::string remark;
  bool notInNodelist = false;
  NodelistEntry* current = nullptr;
  std::optional<NodelistEntry> temporary;  // the current system when the nodelist lacks it
  bool anySession = false;
};

class NetmailReader {
 public:
  explicit NetmailReader(Run& run) : run_(run), detail_(!run.options.nodetail) {}

  void Line(std::string_view line) {
    const app::RunOptions& options = run_.options;
    if (options.today || options.last24hr) {
      const int month = TwoCharNumber(line, 0);
      const int day = TwoCharNumber(line, 3);
      const dates::TodayInfo& today = run_.today;
      const bool isToday = month == today.TodayMonth && day == today.TodayDay;
      if (options.today && !isToday) return;
      if (options.last24hr && !isToday) {
        const bool isYesterday = month == today.YesterdayMonth && day == today.YesterdayDay;
        if (!isYesterday) return;
        if (!(dates::ClockKey(LineWords(line).word[2]) > today.ClockCompare)) return;
      }
    }
    const LineWords words(line);
    const std::string_view event = words.word[3];
    if (event == "BIRX:" || event == "ZMRX:" || event == "RECV:") {
      Transfer(words, true);
    } else if (event == "BITX:" || event == "ZMTX:" || event == "XMIT:") {
      Transfer(words, false);
    } else if ((event == "HOST" || event == "ACCEPT") && words.word[4] == "ID:") {
      Address(words);
    } else if (event == "ANSWER" || event == "CONNECT") {
      Connect(line, words);
    } else if (event == "REMOTE") {
      Remote(line, words);
    } else if (event == "END") {
      if (session_.current != nullptr && session_.temporary &&
          session_.current == &*session_.temporary) {
        session_.temporary.reset();
        session_.current = nullptr;
      }
    } else if (event == "DISCONNECT") {
      Disconnect(words);
    } else if (event == "START") {
      ++session_.startCount;
    } else if (event == "RECV" || event == "FORWARD" || event == "XMIT" || event == "ECHO" ||
               event == "REPROCESSING") {
      // Nothing to show.
    } else if (session_.remark.empty()) {
      session_.remark = text::Cut(text::ExtractWords(line, 3, 97), kLineMax);
    }
  }

  bool AnySession() const { return session_.anySession; }

 private:
  void Connect(std::string_view line, const LineWords& words) {
    NetmailSession& s = session_;
    s.anySession = true;
    const bool answer = words.word[3] == "ANSWER";
    s.identified = s.transferred = false;
    s.remark.clear();
    s.inbound = answer;
    s.crash = words.word[answer ? 5 : 7] == "CRASH!";
    s.speed = SpeedOf(words.word[4]);
    if (!detail_) return;
    Say(run_, 15, RightAligned(s.startCount, 2));
    std::string date;
    if (!run_.options.today) {
      const std::string month = dates::TwoDigits(std::to_string(TwoCharNumber(line, 0)));
      const std::string day = dates::TwoDigits(std::to_string(TwoCharNumber(line, 3)));
      date = run_.settings.USdate ? " " + month + "-" + day : " " + day + "/" + month;
    }
    SayData(run_, answer ? 2 : 4,
            date + " " + dates::FormatClock(words.word[2], run_.settings.USdate));
    Say(run_, s.speed >= 9600 ? 11 : 9, RightAligned(s.speed / 100, 3));
  }

  void Address(const LineWords& words) {
    NetmailSession& s = session_;
    s.identified = true;
    const std::string address = text::Cut(words.word[5], kAddressMax);
    NodelistEntry* entry =
        run_.nodelist.NodelistLoaded ? FindNodeByAddress(run_, address) : nullptr;
    if (entry != nullptr) {
      s.notInNodelist = false;
      s.current = entry;
      NodeStatistics& stats = entry->Stats;
      if (s.inbound) {
        ++stats.InboundCalls;
        stats.InboundSpeedSum += s.speed;
      } else {
        ++stats.OutboundCalls;
        stats.OutboundSpeedSum += s.speed;
      }
    } else {
      s.notInNodelist = true;
      s.temporary.emplace();
      s.current = &*s.temporary;
    }
    s.current->Stats.ProgramCode = text::Cut(words.word[8], kProgramCodeMax);
    if (!detail_) return;
    SayData(run_, s.notInNodelist ? 12 : 14, " " + address);
    SayData(run_, 13, " " + s.current->Stats.ProgramCode);
    Say(run_, 6, s.crash ? " C" : " " + run_.output.LineDot);
  }

  void Transfer(const LineWords& words, bool received) {
    NetmailSession& s = session_;
    const std::string_view event = words.word[3];
    const int64_t size = SizeInBytes(words.word[5]);
    if (s.current != nullptr) {
      int64_t& total = received ? s.current->Stats.BytesReceived : s.current->Stats.BytesSent;
      total = SaturatingAdd(total, size);
    }
    if (!detail_) {
      s.transferred = true;
      return;
    }
    if (!s.transferred) {
      const char first = event.front();
      const char mailer = received ? 'R' : 'X';
      Say(run_, 9, first == mailer ? "M" : first == 'Z' ? "Z" : "I");
      s.transferred = true;
    }
    // The first character of the file name, the size as the log writes it, and for a mail
    // bundle its net and node.
    const std::string name = text::Cut(words.word[4], kFileNameMax);
    const char c = name.empty() ? '\0' : name.front();
    std::string shown = " " + name.substr(0, 1) + "-" + std::string(words.word[5]);
    if (c == 'B' || c == 'E' || c == 'Q') {
      shown += "(" + text::RightPart(name, 3) + "/" + text::Copy(name, 6, 3) + ")";
    }
    SayData(run_, received ? 2 : 4, shown);
  }

  void Remote(std::string_view line, const LineWords& words) {
    NodelistEntry* current = session_.current;
    if (current == nullptr) return;
    int32_t serial = 0;
    if (!text::ParseWholeNumber(words.word[5], serial) || serial < INT16_MIN ||
        serial > INT16_MAX) {
      serial = 0;
    }
    current->Stats.SerialNumber = static_cast<int16_t>(serial);
    current->Stats.RemoteIdentity = text::Cut(text::ExtractWords(line, 6, 0), kIdentityMax);
  }

  void Disconnect(const LineWords& words) {
    const NetmailSession& s = session_;
    if (!detail_) return;
    if (s.identified && !s.transferred) {
      Say(run_, 9, run_.output.LineDot);
      Say(run_, 12, " no work.");
    }
    if (!s.remark.empty()) SayData(run_, 12, " " + s.remark);
    if (s.notInNodelist) Say(run_, 14, " NOT IN NODELIST");
    SayData(run_, 15, " " + text::RightPart(words.word[4], 5));
    NewLine(run_);
  }

  Run& run_;
  const bool detail_;
  NetmailSession session_;
};

// A number field of the summary: right-aligned in 5, or five spaces when it rests on nothing.
std::string NumberField(int64_t value, bool shown) {
  return shown ? RightAligned(value, 5) : std::string(5, ' ');
}

int64_t Kilobytes(int64_t bytes) {
  const int64_t kilobytes = SaturatingAdd(bytes, 512) / 1024;
  return kilobytes == 0 ? 1 : kilobytes;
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
  LogLines lines;
  CheckIo(lines.Open(run.paths, path));
  const bool detail = !run.options.nodetail;
  if (detail) terminal::Heading(run, "GTNET.LOG report", true);

  LoadNodelist(run);
  ResetNodeStatistics(run);
  run.output.WrapIndent = run.options.today ? 27 : 33;

  NetmailReader reader(run);
  int64_t lineCount = 0;
  std::string_view line;
  while (lines.Next(line)) {
    if (!detail && lineCount % kWorkingEvery == 0) {
      terminal::ShowWorking(run, "Reading GTNET.LOG", run.options.whyQuery);
    }
    ++lineCount;
    reader.Line(line);
  }
  lines.Close();
  terminal::ClearWorking(run);
  if (detail) {
    if (!reader.AnySession()) {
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
