#pragma once
// The command line's folder run: the project files of every FOLDER
// counted (cli/Pipeline), with the structure insights asked for, written
// in the format asked for.

#include "cli/Arguments.h"
#include "cli/Terminal.h"

namespace cli {

int runFolders(Options &opt, const ClosedStreams &closed);

} // namespace cli
