#include "app/CommandLine.h"

#include <array>
#include <string_view>

#include "app/CallerSession.h"
#include "app/ChatCommand.h"
#include "app/Help.h"
#include "app/Run.h"
#include "app/TimeCommands.h"
#include "bbsdata/AreaScan.h"
#include "calllog/VisitorList.h"
#include "config/Entries.h"
#include "dates/Today.h"
#include "netmail/NetmailReport.h"
#include "outbound/Outbound.h"
#include "services/DoorFile.h"
#include "services/PasswordChange.h"
#include "services/PhoneVerify.h"
#include "terminal/Input.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::app {

namespace {

using OptionFlag = bool RunOptions::*;

struct OptionWord {
  std::string_view word;
  OptionFlag flag;
};

// In the order they are compared.
constexpr std::array<OptionWord, 45> kOptionWords{{
    {"nosysop", &RunOptions::nosysop},
    {"nolocal", &RunOptions::nolocal},
    {"nolocsy", &RunOptions::nolocsy},
    {"more", &RunOptions::more},
    {"door", &RunOptions::door},
    {"today", &RunOptions::today},
    {"ANSI?", &RunOptions::ansiQuery},
    {"USdate", &RunOptions::USdate},
    {"personal", &RunOptions::personal},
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
    {"baud?", &RunOptions::baudQuery},
    {"noIBM", &RunOptions::noIBM},
}};

using Operation = void (*)(Run&);

struct CommandWord {
  std::string_view word;
  Operation operation;
};

void LineEnd(Run& run) {
  terminal::NewLine(run.screen);
}
void Pause(Run& run) {
  terminal::PausePrompt(run.screen);
}
void TakeStamp(Run& run) {
  run.settings.TimeStamp = run.today.NowStamp;
}

constexpr std::array<CommandWord, 15> kCommandWords{{
    {"netlog", netmail::NetmailReport},
    {"gtlog", calllog::CallLogReport},
    {"pause", Pause},
    {"help", ShowHelp},
    {"outbound", outbound::OutboundReport},
    {"messages", bbsdata::ScanMessageAreas},
    {"mailout", outbound::MailoutSummary},
    {"LF", LineEnd},
    {"verify", services::VerifyCaller},
    {"change", services::ChangePassword},
    {"door.sys", services::WriteDoorFile},
    {"time", ShowTime},
    {"stamp", TakeStamp},
    {"chat", Chat},
    {"created", ShowCreated},
}};

std::string WordAt(const std::string& commandText, int number) {
  return text::Cut(text::ExtractWords(commandText, number, 1), kWordMax);
}

}  // namespace

std::string JoinArguments(const std::vector<std::string>& arguments) {
  std::string joined;
  for (const std::string& argument : arguments) {
    joined = text::Cut(joined + " " + argument, text::kMaxText);
  }
  return joined;
}

bool ApplyOptionWord(Run& run, const std::string& word) {
  for (const OptionWord& option : kOptionWords) {
    if (word != option.word) continue;
    run.options.*option.flag = true;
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
    command.operation(run);
    return true;
  }
  return false;
}

bool NoColourAtShell(Run& run) {
  return run.screen.platform.OutputIsTerminal() &&
         !text::GetEnvValue(run.screen.platform.EnvironmentBlock(), "NO_COLOR").empty();
}

void RunCommandLine(Run& run) {
  std::string commandText = JoinArguments(run.args);
  config::ExpandAllDefines(run.settings, commandText);

  const int optionWords = text::WordCount(commandText);
  for (int i = 1; i <= optionWords; ++i) {
    const std::string word = WordAt(commandText, i);
    if (!ApplyOptionWord(run, word)) config::SelectStamp(run.settings, word);
  }
  // NO_COLOR is the sysop's at a shell; a door's caller keeps the colours the line says.
  if (!run.options.door && NoColourAtShell(run)) run.options.noANSI = true;
  if (run.options.noANSI) run.screen.output.AnsiOn = false;
  run.screen.platform.SetDoorMode(run.options.door);
  if (run.options.door || run.options.ansiQuery || run.options.personal) ReadCallerSession(run);

  const int commandWords = text::WordCount(commandText);
  for (int i = 1; i <= commandWords; ++i) {
    // Once the caller's line has dropped, nothing more is run for them.
    if (run.screen.input.CallerGone) break;
    RunCommandWord(run, WordAt(commandText, i));
  }
}

}  // namespace vexa::app

namespace vexa::app {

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
