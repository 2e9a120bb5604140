// The full paths of the BBS's files, built from GTPATH and GT.CNF.
#pragma once

#include "session/BbsPaths.h"

namespace vexa {
struct Run;
}

namespace vexa::app {

// Fills the run's BbsPaths; true when GT.CNF exists and holds an "LO" line.
bool LocateBbsFiles(Run& run);

}  // namespace vexa::app
