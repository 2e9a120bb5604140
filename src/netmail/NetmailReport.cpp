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

// The nodelist's addresses in a table of their own for the report's many lookups: an address of
// at most 7 characters packs into one 64-bit key, and the table gives, as the walk of the list
// from its head would, the first entry of each address.
class AddressIndex {
 public:
  explicit AddressIndex(std::vector<NodelistEntry>& entries) : entries_(entries) {
    size_t size = 16;
    while (size < entries.size() * 2) size *= 2;
    slots_.assign(size, Slot{});
    shift_ = 64;
    for (size_t n = size; n > 1; n /= 2) --shift_;
    for (size_t i = 0; i < entries.size(); ++i) {
      const std::string& address = entries[i].Address;
      if (address.size() > kAddressMax) continue;
      const uint64_t key = Key(address);
      size_t slot = Home(key);
      while (slots_[slot].entry >= 0 && slots_[slot].key != key) slot = (slot + 1) & (size - 1);
      if (slots_[slot].entry < 0) slots_[slot] = Slot{key, static_cast<int32_t>(i)};
    }
  }

  NodelistEntry* Find(std::string_view address) const {
    if (address.size() > kAddressMax) return nullptr;
    const uint64_t key = Key(address);
    for (size_t slot = Home(key);; slot = (slot + 1) & (slots_.size() - 1)) {
      const Slot& s = slots_[slot];
      if (s.entry < 0) return nullptr;
      if (s.key == key) return &entries_[static_cast<size_t>(s.entry)];
    }
  }

 private:
  struct Slot {
    uint64_t key = 0;
    int32_t entry = -1;
  };
  static uint64_t Key(std::string_view address) {
    uint64_t key = address.size();
    for (size_t i = 0; i < address.size(); ++i) {
      key |= static_cast<uint64_t>(static_cast<unsigned char>(address[i])) << (8 * (i + 1));
    }
    return key;
  }
  size_t Home(uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }

  std::vector<NodelistEntry>& entries_;
  std::vector<Slot> slots_;
  int shift_ = 60;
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
  NetmailReader(Run& run, const AddressIndex* index)
      : run_(run), index_(index), detail_(!run.options.nodetail) {}

  void Line(std::string_view line) {
    WordCursor words{line};
    words.Next();
    const std::string_view time = words.Next();
    const app::RunOptions& options = run_.options;
    if (options.today || options.last24hr) {
      const int month = TwoCharNumber(line, 0);
      const int day = TwoCharNumber(line, 3);
      const dates::TodayInfo& today = run_.today;
      const bool isToday = month == today.TodayMonth && day == today.TodayDay;
      if (options.today && !isToday) return;
      if (options.last24hr && !isToday) {
        const bool isYesterday = month == today.YesterdayMonth && day == today.YesterdayDay;
        if (!isYesterday || !(dates::ClockKey(time) > today.ClockCompare)) return;
      }
    }
    const std::string_view event = words.Next();
    if (event == "BIRX:" || event == "ZMRX:" || event == "RECV:") {
      Transfer(event, words, true);
    } else if (event == "BITX:" || event == "ZMTX:" || event == "XMIT:") {
      Transfer(event, words, false);
    } else if (event == "HOST" || event == "ACCEPT") {
      if (words.Next() == "ID:") {
        Address(words);
      } else {
        Remark(line);
      }
    } else if (event == "ANSWER" || event == "CONNECT") {
      Connect(line, time, event == "ANSWER", words);
    } else if (event == "REMOTE") {
      Remote(words);
    } else if (event == "END") {
      if (session_.current != nullptr && session_.temporary &&
          session_.current == &*session_.temporary) {
        session_.temporary.reset();
        session_.current = nullptr;
      }
    } else if (event == "DISCONNECT") {
      Disconnect(words.Next());
    } else if (event == "START") {
      ++session_.startCount;
    } else if (event == "RECV" || event == "FORWARD" || event == "XMIT" || event == "ECHO" ||
               event == "REPROCESSING") {
      // Nothing to show.
    } else {
      Remark(line);
    }
  }

  bool AnySession() const { return session_.anySession; }

 private:
  void Remark(std::string_view line) {
    if (session_.remark.empty())
      session_.remark = text::Cut(text::ExtractWords(line, 3, 97), kLineMax);
  }

  void Connect(std::string_view line, std::string_view time, bool answer, WordCursor& words) {
    NetmailSession& s = session_;
    s.anySession = true;
    s.identified = s.transferred = false;
    s.remark.clear();
    s.inbound = answer;
    s.speed = SpeedOf(words.Next());
    const std::string_view fifth = words.Next();
    if (answer) {
      s.crash = fifth == "CRASH!";
    } else {
      words.Next();
      s.crash = words.Next() == "CRASH!";
    }
    if (!detail_) return;
    Say(run_, 15, RightAligned(s.startCount, 2));
    std::string date;
    if (!run_.options.today) {
      const std::string month = dates::TwoDigits(std::to_string(TwoCharNumber(line, 0)));
      const std::string day = dates::TwoDigits(std::to_string(TwoCharNumber(line, 3)));
      date = run_.settings.USdate ? " " + month + "-" + day : " " + day + "/" + month;
    }
    SayData(run_, answer ? 2 : 4, date + " " + dates::FormatClock(time, run_.settings.USdate));
    Say(run_, s.speed >= 9600 ? 11 : 9, RightAligned(s.speed / 100, 3));
  }

  void Address(WordCursor& words) {
    NetmailSession& s = session_;
    s.identified = true;
    const std::string_view address = words.Next().substr(0, kAddressMax);
    NodelistEntry* entry = nullptr;
    if (index_ != nullptr) {
      entry = index_->Find(address);
      run_.nodelist.Current = entry;
    }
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
    words.Next();
    words.Next();
    s.current->Stats.ProgramCode = std::string(words.Next().substr(0, kProgramCodeMax));
    if (!detail_) return;
    SayData(run_, s.notInNodelist ? 12 : 14, " " + std::string(address));
    SayData(run_, 13, " " + s.current->Stats.ProgramCode);
    Say(run_, 6, s.crash ? " C" : " " + run_.output.LineDot);
  }

  void Transfer(std::string_view event, WordCursor& words, bool received) {
    NetmailSession& s = session_;
    const std::string_view fileName = words.Next();
    const std::string_view sizeWord = words.Next();
    const int64_t size = SizeInBytes(sizeWord);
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
    const std::string name = text::Cut(fileName, kFileNameMax);
    const char c = name.empty() ? '\0' : name.front();
    std::string shown = " " + name.substr(0, 1) + "-" + std::string(sizeWord);
    if (c == 'B' || c == 'E' || c == 'Q') {
      shown += "(" + text::RightPart(name, 3) + "/" + text::Copy(name, 6, 3) + ")";
    }
    SayData(run_, received ? 2 : 4, shown);
  }

  void Remote(WordCursor& words) {
    NodelistEntry* current = session_.current;
    if (current == nullptr) return;
    words.Next();
    int32_t serial = 0;
    if (!text::ParseWholeNumber(words.Next(), serial) || serial < INT16_MIN || serial > INT16_MAX) {
      serial = 0;
    }
    current->Stats.SerialNumber = static_cast<int16_t>(serial);
    current->Stats.RemoteIdentity = std::string(words.Rest().substr(0, kIdentityMax));
  }

  void Disconnect(std::string_view duration) {
    const NetmailSession& s = session_;
    if (!detail_) return;
    if (s.identified && !s.transferred) {
      Say(run_, 9, run_.output.LineDot);
      Say(run_, 12, " no work.");
    }
    if (!s.remark.empty()) SayData(run_, 12, " " + s.remark);
    if (s.notInNodelist) Say(run_, 14, " NOT IN NODELIST");
    SayData(run_, 15, " " + text::RightPart(duration, 5));
    NewLine(run_);
  }

  Run& run_;
  const AddressIndex* index_;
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

  // Without a nodelist (reported once when loading) no system is known.
  std::optional<AddressIndex> index;
  if (run.nodelist.NodelistLoaded) index.emplace(run.nodelist.Entries);
  NetmailReader reader(run, index ? &*index : nullptr);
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
