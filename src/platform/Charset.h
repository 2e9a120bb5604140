// The character sets a screen can be given: VEXA_CHARSET for the caller's, VEXA_CONSOLE_CHARSET
// for door mode's local screen.
#pragma once

#include <optional>
#include <string_view>

namespace vexa::platform {

enum class Charset { kCp437, kUtf8, kAuto };

// A setting's value: cp437, utf8 (or utf-8) or auto, case not counting; an empty value is auto.
// Nothing for any other value, which the run refuses (auto is used) and --check reports.
std::optional<Charset> CharsetOfSetting(std::string_view value);

// Whether a screen of that setting is shown UTF-8: utf8 always, cp437 never, auto when the
// screen is a terminal under a UTF-8 locale.
bool ShowsUtf8(Charset charset, bool utf8Terminal);

}  // namespace vexa::platform
