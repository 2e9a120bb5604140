// Joining the BBS's directory values with file names. A DOS value ends in "\"; a native value
// (one that uses "/" and no "\") gets "/" instead, so the paths the system shows stay readable.
#pragma once

#include <string>
#include <string_view>

namespace vexa::text {

bool EndsInSeparator(std::string_view directory);
// The directory with its separator added when it does not already end in one.
std::string WithSeparator(std::string_view directory);

}  // namespace vexa::text
