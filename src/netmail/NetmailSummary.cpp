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

int64_t Kilobytes(int64_t bytes) {
  const int64_t kilobytes = SaturatingAdd(bytes, 512) / 1024;
  return kilobytes == 0 ? 1 : kilobytes;
}

// The fields of a row, in the order the row's template takes them.
enum Field : size_t {
  kAddress,
  kProgram,
  kSerial,
  kIdentity,
  kInCalls,
  kInSpeed,
  kInKilobytes,
  kOutCalls,
  kOutSpeed,
  kOutKilobytes
};

struct DirectionColours {
  int calls, speed, kilobytes;
};

// The three columns of one direction of a system's calls: how many, their average speed, and the
// kilobytes moved; each a number right-aligned in 5, or five spaces when it rests on nothing.
void AddDirection(terminal::RowTemplate& row, DirectionColours colours,
                  std::string_view separator) {
  row.Say(colours.calls, "");
  row.AddNumber(5);
  row.Say(6, separator);
  row.Say(colours.speed, "");
  row.AddNumber(5);
  row.Say(6, separator);
  row.Say(colours.kilobytes, "");
  row.AddNumber(5);
}

// A system's row, its program number in the colour given.
void MakeRow(terminal::RowTemplate& row, terminal::ColourCode programColour,
             std::string_view separator) {
  row.Say(12, "");
  row.AddData(0);
  row.Say(6, separator);
  row.Say(programColour, " ");
  row.AddData(0);
  row.Say(6, separator);
  row.Say(10, " ");
  row.AddNumber(5);
  row.Say(6, separator);
  row.Say(13, " ");
  row.AddData(static_cast<int>(kIdentityMax));
  row.Say(6, separator);
  AddDirection(row, {2, 9, 1}, separator);
  row.Say(6, separator);
  AddDirection(row, {4, 3, 5}, separator);
}

void SetDirection(terminal::RowTemplate& row, Field first, int64_t calls, int64_t speedSum,
                  int64_t bytes) {
  row.SetNumber(first, calls, calls != 0);
  row.SetNumber(first + 1, calls != 0 ? speedSum / calls : 0, calls != 0);
  row.SetNumber(first + 2, Kilobytes(bytes), bytes != 0);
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
  // A row is some twenty pieces, the same but for its fields: each is its template's fixed bytes
  // with the fields written between them, one line for the cost of one copy. Programs up to "046"
  // are shown in yellow, later ones in cyan.
  terminal::RowTemplate olderProgram(run.screen);
  terminal::RowTemplate newerProgram(run.screen);
  MakeRow(olderProgram, 14, separator);
  MakeRow(newerProgram, 11, separator);
  for (size_t e = 0; e < entries.size() && e < run.nodelist.Stats.size(); ++e) {
    const NodelistEntry& entry = entries[e];
    const NodeStatistics& s = run.nodelist.Stats[e];
    if (s.InboundCalls + s.OutboundCalls == 0) continue;
    terminal::RowTemplate& row = s.ProgramCode <= "046" ? olderProgram : newerProgram;
    row.SetText(kAddress, entry.Address);
    row.SetText(kProgram, s.ProgramCode);
    row.SetNumber(kSerial, s.SerialNumber, s.SerialNumber != 0);
    row.SetText(kIdentity, s.RemoteIdentity);
    SetDirection(row, kInCalls, s.InboundCalls, s.InboundSpeedSum, s.BytesReceived);
    SetDirection(row, kOutCalls, s.OutboundCalls, s.OutboundSpeedSum, s.BytesSent);
    row.SendLine();
  }
  NewLine(run.screen);
}

}  // namespace vexa::netmail
