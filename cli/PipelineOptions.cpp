/*
 * Reads the pipeline options one by one into PipelineOptions, then compiles the gathered exclusion
 * patterns in one step. applyPipelineOption handles exclusions, formats, subtotals and comparing,
 * and returns No for any other option so the caller can try its own. finishOptions must run after
 * the last option, since patterns from the command line and from files all feed the one compile.
 */
#include "cli/PipelineOptions.h"

#include "core/walk/WholeFile.h"

#include <string>

namespace cli {

namespace {

// The longest file of patterns read; more than any real ignore file.
constexpr std::size_t kMaxPatternFileBytes = std::size_t(16) << 20;

// Reads a file of patterns ("-": standard input) to its end.
bool readPatternFile(const std::string &path, PipelineOptions &opt, std::string &error)
{
    const counting::WholeFile file = counting::readWholeFile(path, kMaxPatternFileBytes);
    // tooLong tells a file over the limit apart from one that cannot be read at all.
    if (!file.ok) {
        error = file.tooLong ? "the exclusion file '" + path + "' is longer than " + std::to_string(kMaxPatternFileBytes)
                + " bytes, more than any file of patterns this reads"
                             : "cannot read the exclusion file '" + path + "': " + file.error;
        return false;
    }
    // A NUL byte marks a binary file, which is refused rather than read as patterns.
    if (file.bytes.find('\0') != std::string::npos) {
        error = "the exclusion file '" + path + "' is not a text file of patterns: it holds NUL bytes";
        return false;
    }
    // Each pattern and its origin are pushed together, keeping patterns and patternOrigins the
    // same length so an error can name the file and line.
    for (counting::Exclusions::NumberedPattern &p : counting::Exclusions::numberedPatternsFromText(file.bytes)) {
        opt.patterns.push_back(std::move(p.text));
        opt.patternOrigins.push_back(path + ", line " + std::to_string(p.line));
    }
    return true;
}

} // namespace

Taken applyPipelineOption(const GivenOption &given, PipelineOptions &opt, std::string &error)
{
    const bool missing = !given.value;
    const std::string value = given.value.value_or(std::string());
    switch (given.id) {
    case OptionId::Exclude:
        if (missing || value.empty()) {
            error = "--exclude needs a pattern";
            return Taken::Error;
        }
        opt.patterns.push_back(value);
        // The empty origin keeps the two lists in step for a pattern from the command line.
        opt.patternOrigins.emplace_back();
        return Taken::Yes;
    case OptionId::ExcludeFrom:
        if (missing || value.empty()) {
            error = "--exclude-from needs a file of patterns";
            return Taken::Error;
        }
        return readPatternFile(value, opt, error) ? Taken::Yes : Taken::Error;
    case OptionId::Formats:
        // A missing value is the empty string here and fails this check, getting the "needs"
        // message.
        if (value != "all" && value != "text") {
            error = missing ? std::string("--formats needs all or text")
                            : "unknown formats '" + value + "' (use all or text)";
            return Taken::Error;
        }
        opt.textFormatOnly = value == "text";
        return Taken::Yes;
    case OptionId::By: {
        // A missing value skips the lookup and gets the "needs" message.
        const auto by = missing ? std::nullopt : report::groupByFromName(value);
        if (!by) {
            error = missing ? std::string("--by needs folder, project or extension")
                            : "unknown subtotal '" + value + "' (use folder, project or extension)";
            return Taken::Error;
        }
        opt.by = by;
        return Taken::Yes;
    }
    case OptionId::Compare:
        if (missing || value.empty()) {
            error = "--compare needs the JSON file of an earlier run";
            return Taken::Error;
        }
        opt.compare = value;
        return Taken::Yes;
    default:
        return Taken::No;
    }
}

bool finishOptions(PipelineOptions &opt, std::string &error)
{
    std::string why;
    // The patterns compile with the platform's case rule; a bad pattern leaves its message in why.
    auto compiled = counting::Exclusions::compile(opt.patterns, &why, counting::Exclusions::platformCase(),
                                                  opt.patternOrigins);
    if (!compiled) {
        error = why;
        return false;
    }
    opt.exclusions = std::move(*compiled);
    return true;
}

} // namespace cli
