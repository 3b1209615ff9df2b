#pragma once
// The command line read: every option with its value, in the order given,
// and the combinations refused (each with the message a user reads).

#include "cli/InsightOptions.h"
#include "cli/Pipeline.h"
#include "cli/PipelineOptions.h"
#include "core/analysis/Review.h"
#include "output/ReportLayout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct Options {
    std::vector<std::string> inputs;
    PipelineOptions pipeline;
    std::optional<std::string> output; // the bytes as given: a name need not be valid in the locale
    Format format = Format::Text;
    std::string eol{report::kPlatformLineEnd};
    bool quiet = false;
    InsightOptions insight;
    bool history = false;
    std::string revision = "HEAD";
    bool revisionGiven = false;
    std::optional<std::int64_t> since; // seconds since 1970
    std::optional<std::int64_t> until;
    // --review and what goes with it.
    bool review = false;
    std::vector<report::Gate> gates;
    std::optional<std::string> annotations;
    std::optional<std::string> sarif;
};

// Reads the arguments; an exit code when the program should end at once
// (help, version, a usage error, said on its stream). The options take
// effect in the order given, so the first fault met is the one reported.
std::optional<int> readCommandLine(const std::vector<std::string> &arguments, Options &opt);

} // namespace cli
