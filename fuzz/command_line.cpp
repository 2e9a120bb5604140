// A VEXA.CNF of Define and Stamp entries and a command line, both of any content (the input's
// first NUL byte parts them; the words are parted at spaces): expansion always ends, the text
// stays within 255 characters, and every word can be read as an option.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzBbs.h"
#include "app/BbsPaths.h"
#include "app/CommandLine.h"
#include "app/Defaults.h"
#include "config/Defines.h"
#include "config/ReadSettings.h"
#include "text/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\0');
  const std::string settings = input.substr(0, cut);
  const std::string line = cut == std::string::npos ? "" : input.substr(cut + 1);
  vexa::fuzz::WriteFile("GT.CNF", reinterpret_cast<const uint8_t*>("LO .\r\n"), 6);
  vexa::fuzz::WriteFile("VEXA.CNF", reinterpret_cast<const uint8_t*>(settings.data()),
                        settings.size());

  std::vector<std::string> arguments;
  for (size_t at = 0; at <= line.size();) {
    size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    if (end > at) arguments.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  vexa::fuzz::FuzzRun r;
  vexa::Run& run = *r.run;
  vexa::app::SetDefaults(run);
  if (!vexa::app::LocateBbsFiles(run)) abort();
  vexa::config::ReadSettings(run.paths, run.bbs.SettingsPath, run.settings, run.settingsRead);

  std::string text = vexa::app::JoinArguments(arguments);
  if (text.size() > 255) abort();
  vexa::config::ExpandAllDefines(run.settings, text);
  if (text.size() > 255) abort();
  // A further pass keeps to the limit too.
  std::string again = text;
  vexa::config::ExpandDefines(run.settings, again);
  if (again.size() > 255) abort();
  const int words = vexa::text::WordCount(text);
  for (int i = 1; i <= words; ++i) {
    vexa::app::ApplyOptionWord(run, vexa::text::ExtractWords(text, i, 1));
  }
  return 0;
}
