// How DOS names and times look, for the file search of every host: 8.3 names matched as DOS
// matches them, attributes a search lets through, and the packed date and time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa::platform {

char UpperAscii(char c);
std::string UpperText(std::string_view text);
bool HasWildcards(std::string_view name);

// True when the name is one DOS could hold: 1-8 characters, optionally a dot and 1-3 more,
// none of them a space, a control character or one DOS keeps for itself.
bool FitsEightThree(std::string_view name);

// The eleven-character form DOS compares: name padded to 8, extension to 3; in a pattern a star
// fills the rest of its part with question marks.
std::string ExpandEightThree(std::string_view name, bool pattern);
bool MatchesEightThree(const std::string& pattern11, const std::string& name11);

// Plain files match every mask; a directory (or hidden or system entry) needs its bit asked for.
bool AttributesAllowed(uint8_t attributes, uint8_t mask);

// Packs a local date and time into DOS date and time words (date in the high word); dates
// outside 1980-2107 are held to the nearest end.
uint32_t PackDosFields(int year, int month, int day, int hour, int minute, int second);

}  // namespace vexa::platform
