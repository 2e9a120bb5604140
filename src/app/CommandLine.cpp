/*
 * Turns the arguments of a run into settings and actions by way of two tables, one of option words
 * and one of command words. RunCommandLine joins the arguments, expands the Defines and walks the
 * text twice: the first pass sets options and selects stamps, the second runs the commands, which
 * can therefore rely on every option. The tables also tell which BBS files each word touches and
 * supply the word lists for the help text and for guessing at mistyped words.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "app/ChatCommand.h"
#include "app/Help.h"
#include "app/Run.h"
#include "app/TimeCommands.h"
#include "bbsdata/AreaScan.h"
#include "bbsdata/CallerSession.h"
#include "calllog/VisitorList.h"
#include "config/Defines.h"
#include "config/Stamps.h"
#include "config/WriteSettings.h"
#include "dates/Today.h"
#include "netmail/NetmailReport.h"
#include "outbound/MailoutSummary.h"
#include "outbound/OutboundReport.h"
#include "platform/DosNames.h"
#include "services/DoorFile.h"
#include "services/PasswordChange.h"
#include "services/PhoneVerify.h"
#include "terminal/Input.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::app {

namespace {

using OptionFlag = bool RunOptions::*;

// Each word with all the run knows of it: what it sets or runs, and the BBS files it makes the
// run read or write (BbsFile), which --check looks at.
struct OptionWord {
  // The views point at string literals, so they stay valid for the whole run.
  std::string_view word;
  // The member of RunOptions that the word sets to true. ApplyOptionWord also compares this
  // pointer to find the words that have a further effect. A new row needs the array's stated size
  // raised with it: too small a size does not compile, too large a one leaves a row with an empty
  // word and a null flag.
  OptionFlag flag;
  // BbsFile bits; a row that leaves them out touches no further file.
  unsigned files = 0;
};

// In the order they are compared.
constexpr std::array<OptionWord, 45> kOptionWords{{
    {"nosysop", &RunOptions::nosysop},
    {"nolocal", &RunOptions::nolocal},
    {"nolocsy", &RunOptions::nolocsy},
    {"more", &RunOptions::more},
    {"door", &RunOptions::door, kCallerLine},
    {"today", &RunOptions::today},
    {"ANSI?", &RunOptions::ansiQuery, kCallerLine},
    {"USdate", &RunOptions::USdate},
    {"personal", &RunOptions::personal, kCallerLine},
    {"norandom", &RunOptions::norandom},
    {"sysop", &RunOptions::sysop},
    {"totals", &RunOptions::totals},
    {"unread", &RunOptions::unread},
    {"unread?", &RunOptions::unreadQuery},
    {"sysoploc", &RunOptions::sysoploc},
    {"sysopnum", &RunOptions::sysopnum},
    {"duration", &RunOptions::duration},
    {"notimer", &RunOptions::notimer},
    {"noANSI", &RunOptions::noANSI},
    {"nocrash", &RunOptions::nocrash},
    {"notime", &RunOptions::notime},
    {"lastn", &RunOptions::lastn},
    {"nopause", &RunOptions::nopause},
    {"entered", &RunOptions::entered},
    {"since", &RunOptions::since},
    {"msgcount", &RunOptions::msgcount},
    {"extra", &RunOptions::extra},
    {"why?", &RunOptions::whyQuery},
    {"reverse", &RunOptions::reverse},
    {"names", &RunOptions::names},
    {"24hr", &RunOptions::last24hr},
    {"logtots", &RunOptions::logtots},
    {"logonOK?", &RunOptions::logonOKQuery},
    {"lastbit", &RunOptions::lastbit},
    {"nodetail", &RunOptions::nodetail},
    {"nettots", &RunOptions::nettots},
    {"nowork", &RunOptions::nowork},
    {"activity", &RunOptions::activity},
    {"excsysop", &RunOptions::excsysop},
    {"acticols", &RunOptions::acticols},
    {"members", &RunOptions::members},
    {"sincelast", &RunOptions::sincelast},
    {"msgexit", &RunOptions::msgexit},
    {"baud?", &RunOptions::baudQuery, kCallerLine},
    {"noIBM", &RunOptions::noIBM},
}};

using Operation = void (*)(Run&);
using FilesOf = unsigned (*)(const RunOptions&);

// The files are asked of a function, not kept as a fixed value, because the same command can read
// different files under different options. A result other than 0 also makes RunCommandWord begin
// the settings write before the operation.
struct CommandWord {
  std::string_view word;
  Operation operation;
  FilesOf files;
};

unsigned NoFiles(const RunOptions&) {
  return 0;
}
unsigned CallLogFiles(const RunOptions& options) {
  // With sysoploc alone set, the result is 1 + 4 + 8 + 16 = 29: the call log, the user file, the
  // sysop file and the nodelist.
  return kCallLog | kUserFile | kSysopFile | (options.sysoploc ? kNodelist : 0u) |
         (options.sincelast ? kCallerLine : 0u);
}
unsigned NetmailFiles(const RunOptions&) {
  return kNetLog | kNodelist;
}
unsigned OutboundFiles(const RunOptions&) {
  return kMailout | kNodelist;
}
unsigned MailoutFiles(const RunOptions&) {
  return kMailout;
}
// The scan reads the caller's line and the nodelist (is the caller another system's sysop?)
// unless it acts for the sysop.
unsigned MessageFiles(const RunOptions& options) {
  return kAreas | kUserFile | kSysopFile | (options.sysop ? 0u : kCallerLine | kNodelist) |
         (options.entered || options.since ? kCallLogTags : 0u);
}
unsigned VerifyFiles(const RunOptions&) {
  return kCallerLine | kUserFile | kSysopFile | kSysopArea;
}
unsigned ChangeFiles(const RunOptions&) {
  return kCallerLine | kUserFile;
}
unsigned DoorFileFiles(const RunOptions&) {
  return kCallerLine | kDoorFile;
}
// The split screen of an ANSI chat shows the caller's location from the user file.
unsigned ChatFiles(const RunOptions& options) {
  return kCallerLine | kSysopFile | (options.noANSI ? 0u : kUserFile);
}

void LineEnd(Run& run) {
  terminal::NewLine(run.screen);
}
void Pause(Run& run) {
  terminal::PausePrompt(run.screen);
}
void TakeStamp(Run& run) {
  // RunCommandLine has already handed every word that is no option to SelectStamp, so a stamp
  // named anywhere on the line, even after this command, has been dealt with by now.
  run.settings.TimeStamp = run.today.NowStamp;
}

// The subsystems' commands take the part of the run they work on.
constexpr std::array<CommandWord, 15> kCommandWords{{
    {"netlog", [](Run& run) { netmail::NetmailReport(run); }, NetmailFiles},
    {"gtlog", [](Run& run) { calllog::CallLogReport(run); }, CallLogFiles},
    {"pause", Pause, NoFiles},
    {"help", ShowHelp, NoFiles},
    {"outbound", [](Run& run) { outbound::OutboundReport(run); }, OutboundFiles},
    {"messages", [](Run& run) { bbsdata::ScanMessageAreas(run); }, MessageFiles},
    {"mailout", [](Run& run) { outbound::MailoutSummary(run); }, MailoutFiles},
    {"LF", LineEnd, NoFiles},
    {"verify", [](Run& run) { services::VerifyCaller(run); }, VerifyFiles},
    {"change", [](Run& run) { services::ChangePassword(run); }, ChangeFiles},
    {"door.sys", [](Run& run) { services::WriteDoorFile(run); }, DoorFileFiles},
    {"time", ShowTime, NoFiles},
    {"stamp", TakeStamp, NoFiles},
    {"chat", Chat, ChatFiles},
    {"created", ShowCreated, NoFiles},
}};

std::string WordAt(const std::string& commandText, int number) {
  // Words are numbered from 1. The longest word in the two tables, "sincelast", has 9 letters, so
  // the cut to kWordMax never shortens one of them.
  return text::Cut(text::ExtractWords(commandText, number, 1), kWordMax);
}

// Edits between two words, a swap of neighbours counting as one.
int EditDistance(const std::string& a, const std::string& b) {
  // d[i][j] holds the fewest edits that turn the first i letters of a into the first j letters of
  // b. Row 0 and column 0 are plain insertions and removals, so against an empty word the distance
  // is the other word's length.
  std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<int>(i);
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      // The cheapest of removing a letter, inserting one, and keeping or replacing one; only equal
      // letters are free.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Two crossed letters are charged as one edit on top of the state before both. For "TIEM"
      // and "TIME", at i = j = 4 the M and E cross, so d[4][4] becomes d[2][2] + 1 = 1, where two
      // replacements would have cost 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string LikelyWord(const std::string& word, const std::vector<std::string>& known) {
  // Both sides are compared in upper case, so a difference in case costs no edits in the search
  // below either.
  const std::string upper = platform::UpperText(word);
  for (const std::string& candidate : known) {
    if (platform::UpperText(candidate) == upper) return candidate;
  }
  std::string best;
  // One more than the greatest distance accepted. Since only a smaller distance replaces the best,
  // the earliest candidate wins a tie, which makes the order of the known words matter: options,
  // commands, Defines, then Stamps.
  int bestDistance = 3;
  for (const std::string& candidate : known) {
    const int distance = EditDistance(upper, platform::UpperText(candidate));
    // A short word is not "meant" by something that shares nothing with it.
    if (distance < bestDistance && distance < static_cast<int>(candidate.size())) {
      // The length test above means that a two-letter word such as "LF" is offered at distance 1
      // but not at 2, where both letters could differ.
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

std::vector<std::string> KnownWords(const config::Settings& settings) {
  std::vector<std::string> known = OptionWordList();
  const std::vector<std::string> commands = CommandWordList();
  known.insert(known.end(), commands.begin(), commands.end());
  for (const config::DefineEntry& define : settings.DefineList) known.push_back(define.DefineName);
  for (const config::StampEntry& stamp : settings.StampList) known.push_back(stamp.StampName);
  return known;
}

std::string UnknownWordNote(const std::string& word, const std::vector<std::string>& known) {
  // The comparison is exact, so a known word typed in another case still gets a note, with the
  // right spelling as the suggestion.
  if (std::find(known.begin(), known.end(), word) != known.end()) return {};
  const std::string likely = LikelyWord(word, known);
  return "word \"" + text::Printable(word) + "\" is no option, command, Define or Stamp" +
         (likely.empty() ? "" : "; did you mean \"" + likely + "\"?");
}

unsigned FilesOfWords(const std::vector<std::string>& words, const RunOptions& options) {
  unsigned files = 0;
  for (const std::string& whole : words) {
    // Cut as WordAt cuts it, so that the files reported belong to the words a run would act on.
    const std::string word = text::Cut(whole, kWordMax);
    for (const OptionWord& option : kOptionWords) {
      // The bits are joined with OR, so a repeated word changes nothing, and an unknown word adds
      // nothing.
      if (word == option.word) files |= option.files;
    }
    for (const CommandWord& command : kCommandWords) {
      if (word == command.word) files |= command.files(options);
    }
  }
  return files;
}

std::string JoinArguments(const std::vector<std::string>& arguments) {
  std::string joined;
  for (const std::string& argument : arguments) {
    // The text starts with a space: "time" and "LF" give " time LF". Cutting after every argument
    // keeps the length bounded; an argument that crosses the limit loses its end, and those after
    // it are dropped whole.
    joined = text::Cut(joined + " " + argument, text::kMaxText);
  }
  return joined;
}

bool ApplyOptionWord(Run& run, const std::string& word) {
  for (const OptionWord& option : kOptionWords) {
    if (word != option.word) continue;
    run.options.*option.flag = true;
    // A few options reach beyond their own flag. "unread?" implies "unread", and the ones below
    // change the settings or the screen, so the settings must already hold their start values when
    // this runs, or the change would be overwritten.
    if (option.flag == &RunOptions::unreadQuery) run.options.unread = true;
    if (option.flag == &RunOptions::USdate) run.settings.USdate = true;
    if (option.flag == &RunOptions::norandom) run.settings.Pause = 'E';
    if (option.flag == &RunOptions::notimer) run.settings.PauseTimer = false;
    if (option.flag == &RunOptions::noIBM) terminal::UseAsciiLines(run.screen);
    return true;
  }
  return false;
}

bool RunCommandWord(Run& run, const std::string& word) {
  for (const CommandWord& command : kCommandWords) {
    if (word != command.word) continue;
    // A word that reads the BBS's files (a report, a scan, a service) takes long enough for
    // VEXA.CNF's write-back, begun now on a helper thread, to be synced beside it. Quick words
    // alone (time, LF) leave it to the end: a thread would cost them more than it hides.
    if (command.files(run.options) != 0) {
      config::BeginSettingsWrite(run.paths, run.bbs.SettingsPath, run.settingsRead, run.settings,
                                 run.settingsAhead);
    }
    // The operation runs on this thread, and the word counts as handled whatever the operation
    // did.
    command.operation(run);
    return true;
  }
  return false;
}

bool NoColourAtShell(Run& run) {
  // An unset variable and an empty one both come back as empty text, so neither turns the colours
  // off.
  return run.screen.platform.OutputIsTerminal() &&
         !text::GetEnvValue(run.screen.platform.EnvironmentBlock(), "NO_COLOR").empty();
}

void RunCommandLine(Run& run) {
  std::string commandText = JoinArguments(run.args);
  config::ExpandAllDefines(run.settings, commandText);

  const int optionWords = text::WordCount(commandText);
  for (int i = 1; i <= optionWords; ++i) {
    const std::string word = WordAt(commandText, i);
    // An option word is never offered to SelectStamp, so a Stamp that bears an option's name
    // cannot be selected here. Command words do pass through it, since this pass does not know
    // them.
    if (!ApplyOptionWord(run, word)) config::SelectStamp(run.settings, word);
  }
  // NO_COLOR is the sysop's at a shell; a door's caller keeps the colours the line says.
  if (!run.options.door && NoColourAtShell(run)) run.options.noANSI = true;
  // Done after the whole option pass and before any command, so "noANSI" holds for all commands
  // wherever it stands on the line.
  if (run.options.noANSI) run.screen.output.AnsiOn = false;
  run.screen.platform.SetDoorMode(run.options.door);
  if (run.options.door || run.options.ansiQuery || run.options.personal)
    bbsdata::ReadCallerSession(run);

  const int commandWords = text::WordCount(commandText);
  // Built once for all the words, after the Defines are expanded and before any command runs.
  const std::vector<std::string> known = KnownWords(run.settings);
  for (int i = 1; i <= commandWords; ++i) {
    // Once the caller's line has dropped, nothing more is run for them.
    if (run.screen.input.CallerGone) break;
    const std::string word = WordAt(commandText, i);
    // Option words come by again in this pass. They are no commands, but they are among the known
    // words, so their note is empty and they pass in silence.
    if (RunCommandWord(run, word)) continue;
    // A word that is nothing does nothing, as ever; the sysop hears of it.
    const std::string note = UnknownWordNote(word, known);
    if (!note.empty()) terminal::TellSysop(run.screen, note);
  }
}

}  // namespace vexa::app

namespace vexa::app {

// Read straight from the table, so a new row reaches the usage text and the suggestions without
// further work.
std::vector<std::string> OptionWordList() {
  std::vector<std::string> words;
  for (const OptionWord& option : kOptionWords) words.emplace_back(option.word);
  return words;
}

std::vector<std::string> CommandWordList() {
  std::vector<std::string> words;
  for (const CommandWord& command : kCommandWords) words.emplace_back(command.word);
  return words;
}

}  // namespace vexa::app
