// The session lines of GTNET.LOG: what each event of the log does to the session and the
// figures, and the coloured line written for each mail session.
#include "netmail/NetmailSession.h"

#include <string>

#include "dates/Clock.h"
#include "dates/Today.h"
#include "netmail/NetmailNumbers.h"
#include "netmail/NetmailRun.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::netmail::detail {

namespace {

using terminal::NewLine;
using terminal::Say;
using terminal::SayData;

constexpr int kLineMax = 255;
constexpr int kFileNameMax = 12;

}  // namespace

NetmailSession::NetmailSession(NetmailRun& run) : run_(run), detail_(!run.options.nodetail) {}

// Figures and session lines come from the same pass, so events must arrive in log order: Connect
// sets the direction and speed that Address counts, and Address picks the system that Transfer and
// the remote event write to. Before any address event there is no such system, and their figures
// are dropped.
void NetmailSession::Apply(const LogEvent& event) {
  switch (event.kind) {
    case LogEvent::kNothing:
      break;
    case LogEvent::kStart:
      ++startCount_;
      break;
    case LogEvent::kConnect:
      Connect(event);
      break;
    case LogEvent::kAddress:
      Address(event);
      break;
    case LogEvent::kReceived:
    case LogEvent::kSent:
      Transfer(event);
      break;
    case LogEvent::kRemote:
      if (current_ != nullptr) {
        current_->SerialNumber = event.serial;
        current_->RemoteIdentity.Set(event.a);
      }
      break;
    case LogEvent::kEnd:
      if (current_ != nullptr && temporary_ && current_ == &*temporary_) {
        temporary_.reset();
        current_ = nullptr;
      }
      break;
    case LogEvent::kDisconnect:
      Disconnect(event);
      break;
    case LogEvent::kRemark:
      // The first remark that leaves any text is kept until the next connect; later ones are
      // ignored.
      if (remark_.empty()) remark_ = text::Cut(text::ExtractWords(event.a, 3, 97), kLineMax);
      break;
  }
}

void NetmailSession::Connect(const LogEvent& event) {
  anySession_ = true;
  identified_ = transferred_ = false;
  remark_.clear();
  inbound_ = event.answer;
  crash_ = event.crash;
  speed_ = event.number;
  if (!detail_) return;
  Say(run_.screen, 15, RightAligned(startCount_, 2));
  std::string date;
  if (!run_.options.today) {
    const std::string month = dates::TwoDigits(std::to_string(event.month));
    const std::string day = dates::TwoDigits(std::to_string(event.day));
    date = run_.settings.USdate ? " " + month + "-" + day : " " + day + "/" + month;
  }
  SayData(run_.screen, event.answer ? 2 : 4,
          date + " " + dates::FormatClock(event.a, run_.settings.USdate));
  // Speed is shown in hundreds: 14400 gives "144", 2400 gives " 24".
  Say(run_.screen, speed_ >= 9600 ? 11 : 9, RightAligned(speed_ / 100, 3));
}

void NetmailSession::Address(const LogEvent& event) {
  identified_ = true;
  NodelistEntry* entry = event.entry;
  if (entry != nullptr) {
    notInNodelist_ = false;
    // The entry's position in Entries is also its position in Stats, so the entry must point into
    // that vector, Stats must have been sized to match, and neither may be reallocated while
    // current_ is held.
    current_ = &run_.nodelist.Stats[static_cast<size_t>(entry - run_.nodelist.Entries.data())];
    current_->CountCall(inbound_, speed_);
  } else {
    notInNodelist_ = true;
    // Each unlisted system starts from fresh figures, and its call is not counted.
    temporary_.emplace();
    current_ = &*temporary_;
  }
  current_->ProgramCode.Set(event.b);
  if (!detail_) return;
  SayData(run_.screen, notInNodelist_ ? 12 : 14, " " + std::string(event.a));
  SayData(run_.screen, 13, " " + current_->ProgramCode.String());
  Say(run_.screen, 6, crash_ ? " C" : " " + run_.screen.output.LineDot);
}

void NetmailSession::Transfer(const LogEvent& event) {
  const bool received = event.kind == LogEvent::kReceived;
  if (current_ != nullptr) {
    int64_t& total = received ? current_->BytesReceived : current_->BytesSent;
    total = SaturatingAdd(total, event.number);
  }
  if (!detail_) return;
  if (!transferred_) {
    // Only the session's first transfer writes this letter. It needs a non-empty event.a, and 'R'
    // counts as "M" only when receiving, 'X' only when sending.
    const char first = event.a.front();
    const char mailer = received ? 'R' : 'X';
    Say(run_.screen, 9, first == mailer ? "M" : first == 'Z' ? "Z" : "I");
    transferred_ = true;
  }
  // The first character of the file name, the size as the log writes it, and for a mail
  // bundle its net and node.
  const std::string name = text::Cut(event.b, kFileNameMax);
  const char c = name.empty() ? '\0' : name.front();
  std::string shown = " " + name.substr(0, 1) + "-" + std::string(event.c);
  if (c == 'B' || c == 'E' || c == 'Q') {
    // The part before the slash is the end of the name already cut to 12 characters, so a longer
    // name gives its tenth to twelfth.
    shown += "(" + text::RightPart(name, 3) + "/" + text::Copy(name, 6, 3) + ")";
  }
  SayData(run_.screen, received ? 2 : 4, shown);
}

void NetmailSession::Disconnect(const LogEvent& event) {
  if (!detail_) return;
  // A session that never gave an address gets no "no work", even if nothing moved.
  if (identified_ && !transferred_) {
    Say(run_.screen, 9, run_.screen.output.LineDot);
    Say(run_.screen, 12, " no work.");
  }
  if (!remark_.empty()) SayData(run_.screen, 12, " " + remark_);
  if (notInNodelist_) Say(run_.screen, 14, " NOT IN NODELIST");
  SayData(run_.screen, 15, " " + text::RightPart(event.a, 5));
  NewLine(run_.screen);
}

}  // namespace vexa::netmail::detail
