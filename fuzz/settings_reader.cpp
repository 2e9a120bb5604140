// VEXA.CNF of any content: reading never fails or hangs, and what is written back reads back to
// the same settings (two rounds, since the repeatable entries flip order on each write).
#include <cstdlib>

#include "FuzzBbs.h"
#include "app/BbsPaths.h"
#include "app/Defaults.h"
#include "config/ReadSettings.h"
#include "config/WriteSettings.h"

namespace {

std::string ReadAndWrite(const uint8_t* data, size_t size) {
  vexa::fuzz::WriteFile("GT.CNF", reinterpret_cast<const uint8_t*>("LO .\r\n"), 6);
  vexa::fuzz::WriteFile("VEXA.CNF", data, size);
  vexa::fuzz::FuzzRun r;
  vexa::app::SetDefaults(*r.run);
  if (!vexa::app::LocateBbsFiles(*r.run)) abort();
  vexa::config::ReadSettings(r.run->paths, r.run->bbs.SettingsPath, r.run->settings,
                             r.run->settingsRead);
  return vexa::config::SettingsText(r.run->settings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string first = ReadAndWrite(data, size);
  const std::string second =
      ReadAndWrite(reinterpret_cast<const uint8_t*>(first.data()), first.size());
  const std::string third =
      ReadAndWrite(reinterpret_cast<const uint8_t*>(second.data()), second.size());
  if (third != first) abort();
  return 0;
}
