// "--html": an unattended run whose caller's screen becomes one web page. Nobody is on the line:
// no key is read and every prompt goes on at once; the bytes meant for the caller are applied to
// a terminal kept in memory, and at the end the page showing it is written instead.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace vexa::app {

// Takes "--html" out of the words when it is the first word starting with "--"; true then.
bool TakeHtmlOption(std::vector<std::string>& args);

// Runs the words on the host as any run does (VEXA.CNF read and written back, the same exit
// code) and writes the page of what the caller would have seen to page.
int RunAsPage(platform::Platform& host, std::vector<std::string> words, std::ostream& page,
              std::ostream& errors);

}  // namespace vexa::app
