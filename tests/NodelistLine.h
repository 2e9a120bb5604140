// A NODELIST.BBS line built field by field, each at its column: address 1-7, phone as word 2,
// location 25-37, system name 40-60, sysop 62-79. No line end.
#pragma once

#include <string>

namespace vexa::testing {

inline std::string NodelistLine(const std::string& address, const std::string& phone,
                                const std::string& location, const std::string& system,
                                const std::string& sysop) {
  std::string line = address;
  line.resize(8, ' ');
  line += phone;
  line.resize(24, ' ');
  line += location;
  line.resize(39, ' ');
  line += system;
  line.resize(61, ' ');
  line += sysop;
  return line;
}

}  // namespace vexa::testing
