// A run for the netmail and outbound reports: a fresh BBS directory, 21 May 1995 at 09:07, no
// working indicator unless a test turns it on, and output that can be read with its colours as
// marks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CallerText.h"
#include "FakePlatform.h"
#include "NodelistLine.h"
#include "TempDir.h"
#include "app/Run.h"
#include "dates/Today.h"

namespace vexa::testing {

// A nodelist line of a system somewhere, with a telephone number.
inline std::string NodeLine(const std::string& address, const std::string& system,
                            const std::string& sysop) {
  return NodelistLine(address, "44-1632-960000", "Some_Town", system, sysop);
}

struct ReportRun {
  TempDir bbs;
  FakePlatform host;
  std::unique_ptr<Run> run;

  explicit ReportRun(std::vector<std::string> environment = {}) {
    host.environment = std::move(environment);
    run = std::make_unique<Run>(host, std::vector<std::string>{});
    run->screen.title = "Quendry's GT utility";
    run->today = dates::MakeToday(host.now, false);
    run->bbs.GtNetLogPath = bbs.File("GTNET.LOG");
    run->bbs.NodelistPath = bbs.File("NODELIST.BBS");
    run->options.nowork = true;
  }

  void Nodelist(const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    bbs.Write("NODELIST.BBS", text);
  }
  void Log(const std::vector<std::string>& lines) const {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    bbs.Write("GTNET.LOG", text);
  }

  // The output with each colour sequence written as {colour code}: the code the sequence puts
  // in force, read back from its intensity and colour digit.
  std::string Marked() const {
    static const std::string kDigits = "04261537";
    std::string marked;
    int bold = 0;
    const std::string& out = host.output;
    for (size_t i = 0; i < out.size(); ++i) {
      if (out[i] != '\x1b') {
        marked += out[i];
        continue;
      }
      size_t end = out.find('m', i);
      const std::string parameters = out.substr(i + 2, end - i - 2);
      size_t at = 0;
      int colour = -1;
      while (at <= parameters.size()) {
        size_t stop = parameters.find(';', at);
        if (stop == std::string::npos) stop = parameters.size();
        const std::string part = parameters.substr(at, stop - at);
        if (part == "0" || part == "1") bold = part == "1";
        if (part.size() == 2 && part[0] == '3') colour = static_cast<int>(kDigits.find(part[1]));
        at = stop + 1;
      }
      marked += "{" + std::to_string(colour + 8 * bold) + "}";
      i = end;
    }
    return marked;
  }

  // The output without colour sequences.
  std::string Plain() const { return PlainOf(host.output); }
  static std::string PlainOf(const std::string& out) { return StripColours(out); }
};

}  // namespace vexa::testing
