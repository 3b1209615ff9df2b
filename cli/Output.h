#pragma once
// Where the output goes: a file (replaced whole, never one of the files
// read) or standard output, and the folder as the output names it.

#include "cli/Arguments.h"
#include "cli/Terminal.h"
#include "output/ReportFile.h"
#include "output/Text.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// Writes the output where the options say (a file, or standard output):
// the lines, or the stream when one is given. A file the run counted is not
// replaced. An exit code when that fails; a reader that has what it wants
// (| head) ends the run quietly.
std::optional<int> writeOutput(Options &opt, const ClosedStreams &closed, const report::Lines &lines,
                               const report::LineProducer *stream = nullptr,
                               const std::vector<std::filesystem::path> &counted = {});
// The refusal of an output that would replace a project file of the folder
// a history run reads (uncommitted work included).
std::optional<int> refuseProjectOutput(const Options &opt);
// The folder as the output names it: absolute, without a separator at the end.
std::string shownFolder(const std::filesystem::path &given);

} // namespace cli
