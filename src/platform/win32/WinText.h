// Text between the program's byte strings and the wide strings of the Windows calls. Names and
// the environment are in the ANSI code page: the DOS emulator beside which the program runs makes
// the BBS's files through the ANSI calls, so a DOS name's bytes are on disk as the ANSI characters
// of the same bytes, and every byte has a character in the single-byte code pages.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vexa::platform {

std::wstring Wide(std::string_view text);
// Characters the code page lacks come back as "?", which no DOS name holds.
std::string Narrow(std::wstring_view text);

// A host path as the Windows calls take it: separators made backslashes, and a long absolute
// path given the "\\?\" prefix that lifts the 260-character limit.
std::wstring WidePath(const std::string& hostPath);

// The system's message for an error code, on one line.
std::string SystemMessage(DWORD error);

}  // namespace vexa::platform
