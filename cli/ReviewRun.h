#pragma once
// --review: a folder run with its members, and what a change did to them.
// Without --compare it writes the run's JSON with its members, for a later
// review to compare with; with --compare OLD.json it reviews the change
// from that run to this one, judges the --fail-if conditions, and writes
// the annotations and the SARIF log when asked.

#include "cli/Arguments.h"
#include "cli/Terminal.h"

namespace cli {

// The exit status: 0; 1 when a condition failed, a file could not be read
// or no project file was found; 2 for a usage error.
int runReview(Options &opt, const ClosedStreams &closed);

} // namespace cli
