#pragma once
// The command line's git runs: --history (the project's lines commit by
// commit) and --hotspots (its members by changes times complexity).

#include "cli/Arguments.h"
#include "cli/Terminal.h"

namespace cli {

int runHistory(Options &opt, const ClosedStreams &closed);
int runHotspots(Options &opt, const ClosedStreams &closed);

} // namespace cli
