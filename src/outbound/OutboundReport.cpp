// "outbound": one line per waiting bundle, request or .DX file of MAILOUT, with its destination
// and, where the nodelist knows it, that system's name and sysop.
#include <string>

#include "app/CallerSession.h"
#include "app/Run.h"
#include "netmail/Nodelist.h"
#include "outbound/Outbound.h"
#include "platform/Files.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::outbound {

namespace {

using terminal::Say;
using terminal::SayData;

constexpr int kPathMax = 64;
constexpr int kAddressMax = 7;
constexpr int kRequestShown = 12;

std::string RightAligned(int64_t value, size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

// Net and node from the name: the extension's three characters, "/", characters 6 to 8.
std::string DestinationOf(const std::string& name) {
  return text::Cut(text::RightPart(name, 3) + "/" + text::Copy(name, 6, 3), kAddressMax);
}

}  // namespace

std::string MailoutDirectory(const Run& run) {
  const std::string& drive = run.settings.MailDrive;
  const std::string prefix = drive.empty() ? std::string() : drive.substr(0, 1) + ":";
  return text::Cut(prefix + "\\MAILOUT\\", kPathMax);
}

void OutboundReport(Run& run) {
  const bool personal = run.options.personal;
  const std::string directory = MailoutDirectory(run);
  platform::FileSearch search;
  bool more = search.First(run.paths, directory + "*.*", 0);
  if (!personal) terminal::Heading(run, "Outbound mailbag report", true);
  netmail::LoadNodelist(run);
  if (personal) app::ReadCallerSession(run);

  bool listed = false;
  for (; more; more = search.Next()) {
    const platform::FoundFile& file = search.Current();
    const std::string& name = file.name;
    const char kind = name[0];
    const char second = name.size() > 1 ? name[1] : '\0';
    const bool bag = (kind == 'B' || kind == 'G' || kind == 'R') && second == '0';
    if (!bag && !(kind == 'D' && second == 'X')) continue;

    const std::string address = DestinationOf(name);
    // Without a nodelist (reported once when loading) no system is known.
    const netmail::NodelistEntry* entry =
        run.nodelist.NodelistLoaded ? netmail::FindNodeByAddress(run, address) : nullptr;
    if (personal) {
      if (entry == nullptr || entry->SysopName != run.caller.CallerName) continue;
      if (!listed) terminal::Heading(run, "Personal outbound mailbag report", true);
    }
    listed = true;

    if (kind == 'R') {
      Say(run, 3, "  .FR ");
      std::string request = text::Cut(app::ReadFirstLine(run, directory + name), kRequestShown);
      request.resize(kRequestShown, ' ');
      SayData(run, 14, request);
    } else if (kind == 'D') {
      Say(run, 14, "               .DX");
    } else {
      Say(run, 12, RightAligned(file.size, 7));
      Say(run, 9, " byte ");
      Say(run, kind == 'B' ? 11 : 10, std::string(1, kind) + "-bag");
    }
    Say(run, 9, " for ");
    SayData(run, 6, address);
    if (entry != nullptr) {
      SayData(run, 13, " " + entry->SystemName);
      Say(run, 9, " sysop ");
      SayData(run, 12, entry->SysopName);
    }
    terminal::NewLine(run);
  }
  if (!personal && !listed) {
    Say(run, 2, "No outbound bags");
    terminal::NewLine(run);
  }
  if (listed) terminal::NewLine(run);
}

}  // namespace vexa::outbound
