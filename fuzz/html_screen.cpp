// Any bytes sent to the caller's terminal kept for the page, in pieces of any size: it never
// crashes, and the page holds no control character but line ends and no markup but its own.
#include <cstdlib>
#include <string>
#include <string_view>

#include "terminal/HtmlScreen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  vexa::terminal::HtmlScreen screen;
  const size_t piece = data[0] % 7 + 1;  // the first byte chooses how the rest arrives
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  for (size_t at = 0; at < bytes.size(); at += piece) screen.Write(bytes.substr(at, piece));
  const std::string page = screen.Page({});
  const size_t open = page.find("<pre class=\"screen\">\n");
  const size_t close = page.rfind("</pre>");
  if (open == std::string::npos || close == std::string::npos || close < open) abort();
  for (unsigned char c : page) {
    if ((c < 32 && c != '\n') || c == 127) abort();
  }
  const std::string_view markup = std::string_view(page).substr(open + 21, close - open - 21);
  for (size_t at = markup.find('<'); at != std::string_view::npos; at = markup.find('<', at + 1)) {
    if (markup.substr(at, 13) != "<span class=\"" && markup.substr(at, 7) != "</span>") abort();
  }
  for (unsigned char c : screen.Text()) {
    if ((c < 32 && c != '\n') || c == 127) abort();
  }
  return 0;
}
