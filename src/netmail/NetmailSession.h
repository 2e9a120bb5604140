// The session being read from GTNET.LOG line by line: the log's events in order change each
// system's figures in the nodelist and, unless "nodetail" is on, write one coloured line per
// mail session.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "netmail/LogEvent.h"
#include "netmail/Nodelist.h"

namespace vexa::netmail {
struct NetmailRun;
}

namespace vexa::netmail::detail {

// The session being read: the events of the log in order change the figures and, unless
// "nodetail" is on, write the session lines.
class NetmailSession {
 public:
  explicit NetmailSession(NetmailRun& run);

  void Apply(const LogEvent& event);

  bool AnySession() const { return anySession_; }

 private:
  void Connect(const LogEvent& event);
  void Address(const LogEvent& event);
  void Transfer(const LogEvent& event);
  void Disconnect(const LogEvent& event);

  NetmailRun& run_;
  const bool detail_;
  int64_t startCount_ = 0;
  bool inbound_ = false;
  bool crash_ = false;
  int64_t speed_ = 0;
  bool identified_ = false;
  bool transferred_ = false;
  std::string remark_;  // empty at the start of each session
  // Set only by address lines, so both carry over into the sessions that follow.
  bool notInNodelist_ = false;
  NodeStatistics* current_ = nullptr;        // the figures of the current system
  std::optional<NodeStatistics> temporary_;  // the current system's when the nodelist lacks it
  bool anySession_ = false;
};

}  // namespace vexa::netmail::detail
