/*
 * Reads a charset setting's text and decides whether UTF-8 is shown, the terminal settling the
 * automatic case.
 */
#include "platform/Charset.h"

#include <string>

namespace vexa::platform {

std::optional<Charset> CharsetOfSetting(std::string_view value) {
  std::string lower;
  // Folds ASCII letters alone, whatever the locale: "UTF-8" becomes "utf-8".
  for (const char c : value) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower.empty() || lower == "auto") return Charset::kAuto;
  if (lower == "cp437") return Charset::kCp437;
  if (lower == "utf8" || lower == "utf-8") return Charset::kUtf8;
  // An unknown word stays distinct from an empty setting, which means automatic.
  return std::nullopt;
}

bool ShowsUtf8(Charset charset, bool utf8Terminal) {
  return charset == Charset::kUtf8 || (charset == Charset::kAuto && utf8Terminal);
}

}  // namespace vexa::platform
