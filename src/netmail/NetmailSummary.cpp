// The "nettots" summary: one row per nodelist system the last report found calls for, with its
// program, serial number, remote identity, and calls, average speeds and kilobytes each way.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "netmail/LogEvent.h"
#include "netmail/NetmailNumbers.h"
#include "netmail/NetmailRun.h"
#include "netmail/NetmailSummary.h"
#include "netmail/Nodelist.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::netmail {

namespace {

using detail::kIdentityMax;
using detail::SaturatingAdd;
using terminal::NewLine;
using terminal::Say;
using terminal::SayData;

// A number field of the summary, added to the line's last piece: right-aligned in 5, or five
// spaces when it rests on nothing.
void AddNumberField(terminal::LineBuilder& line, int64_t value, bool shown) {
  if (shown) {
    line.AddNumber(value, 5);
  } else {
    line.AddSpaces(5);
  }
}

int64_t Kilobytes(int64_t bytes) {
  const int64_t kilobytes = SaturatingAdd(bytes, 512) / 1024;
  return kilobytes == 0 ? 1 : kilobytes;
}

struct DirectionColours {
  int calls, speed, kilobytes;
};

// The three columns of one direction of a system's calls: how many, their average speed, and the
// kilobytes moved.
void SayDirection(terminal::LineBuilder& line, DirectionColours colours, int64_t calls,
                  int64_t speedSum, int64_t bytes, std::string_view separator) {
  line.Say(colours.calls, "");
  AddNumberField(line, calls, calls != 0);
  line.Say(6, separator);
  line.Say(colours.speed, "");
  AddNumberField(line, calls != 0 ? speedSum / calls : 0, calls != 0);
  line.Say(6, separator);
  line.Say(colours.kilobytes, "");
  AddNumberField(line, Kilobytes(bytes), bytes != 0);
}

}  // namespace

void ShowNetmailSummary(NetmailRun& run) {
  const terminal::OutputState& out = run.screen.output;
  const std::string& bar = out.LineVertical;
  terminal::Heading(run.screen, "Summary of current GTNET.LOG", true);
  NewLine(run.screen);

  Say(run.screen, 12, "        ");
  Say(run.screen, 6, bar);
  Say(run.screen, 11, "Prog ");
  Say(run.screen, 6, bar);
  Say(run.screen, 10, "Serial ");
  Say(run.screen, 6, bar);
  Say(run.screen, 5, "           ");
  Say(run.screen, 6, bar);
  Say(run.screen, 10, " -----Inbound------ ");
  Say(run.screen, 6, bar);
  Say(run.screen, 12, " -----Outbound----- ");
  NewLine(run.screen);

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
    if (i > 0) Say(run.screen, 6, bar);
    Say(run.screen, titles[i].first, titles[i].second);
  }
  NewLine(run.screen);

  std::string rule;
  for (int width : {8, 5, 7, 11, 6, 6, 6, 6, 6}) {
    rule += text::Replicate(out.LineHorizontal, width) + out.LineCrossing;
  }
  rule += text::Replicate(out.LineHorizontal, 6);
  Say(run.screen, 6, rule);
  NewLine(run.screen);

  const std::string separator = " " + bar;
  const std::vector<NodelistEntry>& entries = run.nodelist.Entries;
  // A row is some twenty pieces: gathered into one line and sent whole, they cost one write.
  terminal::LineBuilder line(run.screen);
  for (size_t e = 0; e < entries.size() && e < run.nodelist.Stats.size(); ++e) {
    const NodelistEntry& entry = entries[e];
    const NodeStatistics& s = run.nodelist.Stats[e];
    if (s.InboundCalls + s.OutboundCalls == 0) continue;
    line.SayData(12, entry.Address);
    line.Say(6, separator);
    line.Say(s.ProgramCode <= "046" ? 14 : 11, " ");
    line.AddData(s.ProgramCode);
    line.Say(6, separator);
    line.Say(10, " ");
    AddNumberField(line, s.SerialNumber, s.SerialNumber != 0);
    line.Say(6, separator);
    line.Say(13, " ");
    line.AddData(s.RemoteIdentity);
    if (s.RemoteIdentity.size() < kIdentityMax) {
      line.AddSpaces(static_cast<int>(kIdentityMax - s.RemoteIdentity.size()));
    }
    line.Say(6, separator);
    SayDirection(line, {2, 9, 1}, s.InboundCalls, s.InboundSpeedSum, s.BytesReceived, separator);
    line.Say(6, separator);
    SayDirection(line, {4, 3, 5}, s.OutboundCalls, s.OutboundSpeedSum, s.BytesSent, separator);
    line.SendLine();
  }
  NewLine(run.screen);
}

}  // namespace vexa::netmail
