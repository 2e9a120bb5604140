/*
 * Builds a temporary file's name and, from the part after its marker, reads the process id back.
 */
#include "platform/TemporaryNames.h"

namespace vexa::platform {
namespace {

constexpr std::string_view kNameLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

std::string TemporaryName(const std::string& host, const unsigned char* random, uint32_t pid) {
  std::string part;
  // The remainder keeps the index in range: byte 64 gives 64 % 62 = 2, "C".
  for (size_t i = 0; i < kRandomPart; ++i) part += kNameLetters[random[i] % kNameLetters.size()];
  return host + ".tmp." + part + "." + std::to_string(pid);
}

uint32_t TemporaryOwner(std::string_view rest) {
  const size_t dot = rest.find('.');
  if (dot != rest.npos) {
    const std::string_view random = rest.substr(0, dot);
    if (random.size() != kRandomPart || random.find_first_not_of(kNameLetters) != random.npos) {
      return 0;
    }
    rest = rest.substr(dot + 1);
  }
  // At nine digits, 999999999 still fits uint32_t and stoul cannot throw; a second dot fails here
  // too.
  if (rest.empty() || rest.size() > 9 || rest.find_first_not_of("0123456789") != rest.npos) {
    return 0;
  }
  return static_cast<uint32_t>(std::stoul(std::string(rest)));
}

}  // namespace vexa::platform
