// The help screen: shown without command-line words and for the word "help".
#pragma once

namespace vexa {
struct Run;
}

namespace vexa::app {

void ShowHelp(Run& run);

}  // namespace vexa::app
