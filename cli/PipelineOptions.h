#pragma once
// The options that fit tallywick-cli into pipelines: exclusions, subtotals
// and comparing with an earlier run.

#include "cli/Options.h"
#include "core/walk/Exclusions.h"
#include "core/analysis/Subtotals.h"
#include "output/SubtotalFormats.h"

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct PipelineOptions {
    std::vector<std::string> patterns; // --exclude and --exclude-from, in the order given
    std::vector<std::string> patternOrigins; // for each pattern, "FILE, line N" or empty (given on the command line)
    counting::Exclusions exclusions;
    std::optional<report::GroupBy> by;
    std::optional<std::string> compare; // the earlier run's JSON file
    bool textFormatOnly = false;        // --formats text
};

enum class Taken { No, Yes, Error };

// Applies the option when it is one of these. On Error, error holds the
// message for the user.
Taken applyPipelineOption(const GivenOption &given, PipelineOptions &opt, std::string &error);

// Compiles the patterns once every option has been read.
bool finishOptions(PipelineOptions &opt, std::string &error);

} // namespace cli
