/*
 * Fills the run's caller from one line of words and sets the screen's local-call and ANSI switches
 * from the same line. The fields are found by counting back from the last word, since the name
 * varies in length. A flag in the caller makes later calls return at once.
 */
#include "bbsdata/CallerSession.h"

#include <algorithm>

#include "bbsdata/BbsRun.h"
#include "dates/Today.h"
#include "platform/FileReaders.h"
#include "platform/FileSearch.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::bbsdata {

namespace {

constexpr int kCallerNameMax = 30;
constexpr int kSpeedWordMax = 6;
constexpr int kLogonTimeMax = 5;

int16_t MinutesOf(std::string_view word) {
  const int32_t minutes = text::NumberOrZero(word);
  // Clamped before narrowing: 40000 becomes 32767, where a bare cast would give -25536.
  return static_cast<int16_t>(std::clamp<int32_t>(minutes, INT16_MIN, INT16_MAX));
}

}  // namespace

std::string ReadFirstLine(BbsRun& run, std::string_view path) {
  std::string line;
  bool exists = false;
  const platform::IoError error = platform::ReadFirstLine(run.paths, path, line, exists);
  if (!exists) terminal::SayMissing(run.screen, run.paths, path);
  platform::CheckIo(error);
  return line;
}

void ReadCallerSession(BbsRun& run) {
  CallerSession& caller = run.caller;
  if (caller.SessionRead) return;

  platform::FileSearch search;
  caller.CallerFileStamp = search.First(run.paths, run.bbs.CallerFilePath, 0)
                               ? dates::StampOfFileTime(search.Current().packedTime)
                               : 0;

  const std::string line = ReadFirstLine(run, run.bbs.CallerFilePath);
  const int n = text::WordCount(line);
  auto word = [&line](int number) { return text::ExtractWords(line, number, 1); };

  caller.CallerLevel = line.empty() ? '\0' : line[0];
  // With 10 words the name is words 2 and 3, the speed word 5 and the logon time word 10.
  caller.CallerName = text::Cut(text::ExtractWords(line, 2, n - 8), kCallerNameMax);
  caller.SpeedWord = text::Cut(word(n - 5), kSpeedWordMax);
  run.screen.output.LocalCall = caller.SpeedWord == "LOCAL";
  run.screen.output.AnsiOn = !run.options.noANSI && word(n - 4) == "ANSI";

  const int16_t first = MinutesOf(word(n - 2));
  const int16_t second = MinutesOf(word(n - 1));
  // The smaller limit wins: 45 and 30 give 30.
  caller.TimeLeft = first <= second ? first : second;

  std::string logonTime = text::Cut(word(n), kLogonTimeMax);
  // Pads "9:05" to " 9:05", the five-character width of hh:mm.
  if (logonTime.size() == 4) logonTime = " " + logonTime;
  // GTUSER.BBS gives no date: the logon was today, or yesterday for a call that began before
  // midnight.
  caller.LogonStamp = dates::StampOfRecentClock(run.today, logonTime);
  // Set last, so a read that throws leaves the session unread.
  caller.SessionRead = true;
}

}  // namespace vexa::bbsdata
