#pragma once
// The command line's folder run: the project files of every FOLDER
// counted (cli/Pipeline), with the structure insights asked for, written
// in the format asked for.

#include "cli/Arguments.h"
#include "cli/Terminal.h"

namespace cli {

int runFolders(Options &opt, const ClosedStreams &closed);

// The files and folders of a run that could not be read, named on standard
// error (unless quiet); the exit status they give (kExitOk when none).
int reportUnreadable(const report::RunResults &results, bool quiet);

} // namespace cli
