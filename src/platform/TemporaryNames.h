// The names of temporary files beside a file, on every host: "<name>.tmp.<12 random letters and
// digits>.<process id>". The random part comes from the host's generator, so no other account can
// know a name ahead and plant something there; the process id tells the next run whether the
// file's run is dead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexa::platform {

constexpr size_t kRandomPart = 12;

// The temporary name beside host made from kRandomPart random bytes and the process id.
std::string TemporaryName(const std::string& host, const unsigned char* random, uint32_t pid);

// The process id of a temporary file's run, from its name after "<name>.tmp." (the random part
// and a dot, or none, as an earlier version named them); 0 when the name is no temporary's.
uint32_t TemporaryOwner(std::string_view rest);

}  // namespace vexa::platform
