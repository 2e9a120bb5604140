/*
 * Makes a directory value ready for a file name to be appended, leaving one that already ends in
 * either slash unchanged.
 */
#include "text/PathText.h"

namespace vexa::text {

bool EndsInSeparator(std::string_view directory) {
  return !directory.empty() && (directory.back() == '\\' || directory.back() == '/');
}

std::string WithSeparator(std::string_view directory) {
  std::string result(directory);
  if (EndsInSeparator(directory)) return result;
  // A value with neither slash, even an empty one, counts as DOS: "BBS" becomes "BBS\", while
  // "a/b" becomes "a/b/".
  const bool native = directory.find('/') != std::string_view::npos &&
                      directory.find('\\') == std::string_view::npos;
  result += native ? '/' : '\\';
  return result;
}

}  // namespace vexa::text
