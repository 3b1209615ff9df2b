/*
 * Turns the command line into Options. readArguments first splits the arguments into inputs and
 * given options. applyOption then applies each option in the order given, and can end the program
 * at once with an exit code for help, version or a usage error. Only after that is an unknown
 * option reported. checkCombinations runs last: it refuses options that contradict each other and
 * fills in defaults, such as "." as the folder for --history and --hotspots, or turning a
 * comparison of members into a review.
 */
#include "cli/Arguments.h"

#include "Version.h"
#include "cli/Options.h"
#include "cli/Terminal.h"
#include "core/history/Dates.h"

#include <cstdio>
#include <ctime>
#include <span>

namespace cli {

namespace {

// One option: its value read into opt; an exit code to end with at once.
std::optional<int> applyOption(const GivenOption &o, Options &opt)
{
    // An option given with no value and one given an empty value both yield an empty v, but the
    // checks tell them apart through o.value. For example, "--format=" passes the value check and
    // is refused as unknown format ''.
    const std::string v = o.value.value_or(std::string());
    std::string error;
    switch (o.id) {
    case OptionId::Help:
        std::fputs(helpText().c_str(), stdout);
        // Help and version return at once. The options after them are never applied and no
        // combination is checked.
        return kExitOk;
    case OptionId::Version:
        std::printf("tallywick-cli %s\n", TALLYWICK_VERSION);
        return kExitOk;
    case OptionId::Quiet:
        opt.quiet = true;
        break;
    case OptionId::Output:
        if (!o.value || v.empty())
            return usageError("--output needs a file name");
        opt.output = v;
        break;
    case OptionId::Format:
        if (!o.value)
            return usageError("--format needs text, csv, json or markdown");
        // "md" is taken as a short form of markdown.
        if (v == "text")
            opt.format = Format::Text;
        else if (v == "csv")
            opt.format = Format::Csv;
        else if (v == "json")
            opt.format = Format::Json;
        else if (v == "markdown" || v == "md")
            opt.format = Format::Markdown;
        else
            return usageError("unknown format '" + v + "' (use text, csv, json or markdown)");
        break;
    case OptionId::Eol:
        if (!o.value)
            return usageError("--eol needs lf or crlf");
        // A valid value replaces the platform's line end that Options starts with.
        if (v == "lf")
            opt.eol = "\n";
        else if (v == "crlf")
            opt.eol = "\r\n";
        else
            return usageError("unknown line end '" + v + "' (use lf or crlf)");
        break;
    case OptionId::History:
        opt.history = true;
        break;
    case OptionId::Review:
        opt.review = true;
        break;
    case OptionId::FailIf: {
        if (!o.value || v.empty())
            return usageError("--fail-if needs a condition, such as method-code>200 or complexity>15");
        // parseGate fills error when the condition does not parse, and that text becomes the usage
        // message.
        const std::optional<report::Gate> gate = report::parseGate(v, error);
        if (!gate)
            return usageError(error);
        // Each --fail-if adds one more gate, so repeated conditions all apply.
        opt.gates.push_back(*gate);
        break;
    }
    // The two options share one path; the id picks both the message and the field that takes the
    // file name.
    case OptionId::Annotations:
    case OptionId::Sarif:
        if (!o.value || v.empty())
            return usageError(std::string(o.id == OptionId::Sarif ? "--sarif" : "--annotations") + " needs a file name");
        (o.id == OptionId::Sarif ? opt.sarif : opt.annotations) = v;
        break;
    case OptionId::Rev:
        if (!o.value || v.empty())
            return usageError("--rev needs a commit");
        opt.revision = v;
        // Needed because revision already holds "HEAD" by default, so its value alone cannot show
        // whether --rev was given.
        opt.revisionGiven = true;
        break;
    case OptionId::Since:
    case OptionId::Until:
        if (!o.value || v.empty())
            return usageError(std::string(o.id == OptionId::Since ? "--since" : "--until") + " needs a date");
        // The current time is passed in so that relative dates such as "3 weeks ago" count back
        // from now. A repeated --since or --until keeps the last one.
        if (const auto time = counting::parseDate(v, std::int64_t(std::time(nullptr))); !time)
            return usageError("'" + v + "' is not a date for " + (o.id == OptionId::Since ? "--since" : "--until")
                              + " (such as 2026-03-01, 2026-03-01T14:30:00+02:00, @1767225600 or \"3 weeks ago\")");
        else
            (o.id == OptionId::Since ? opt.since : opt.until) = *time;
        break;
    // Any other option is offered to the insight options first, and to the pipeline's only when
    // the insight options do not take it. An error from either becomes a usage error.
    default:
        if (const auto r = applyInsightOption(o, opt.insight, error); r == OptionResult::Error)
            return usageError(error);
        else if (r == OptionResult::Taken)
            break;
        if (applyPipelineOption(o, opt.pipeline, error) == Taken::Error)
            return usageError(error);
        break;
    }
    // Nullopt tells the caller to go on to the next option.
    return std::nullopt;
}

// The combinations of options that say two things at once, refused.
std::optional<int> checkCombinations(Options &opt)
{
    // Uses revisionGiven rather than revision, since revision always holds a commit.
    if ((opt.revisionGiven || opt.since || opt.until) && !opt.history && !opt.insight.hotspots)
        return usageError("--rev, --since and --until go with --history or --hotspots");
    if (opt.insight.hotspots) {
        if (opt.history)
            return usageError("--history and --hotspots are two runs: give one");
        if (opt.until)
            return usageError("--until goes with --history; --hotspots ranks the members at --rev");
        // The current folder is assumed before the "no FOLDER given" check further down, so
        // --hotspots alone counts ".".
        if (opt.inputs.empty())
            opt.inputs.push_back(".");
        if (opt.inputs.size() > 1)
            return usageError("--hotspots counts one FOLDER");
        if (opt.pipeline.by || opt.pipeline.compare || opt.insight.members || opt.insight.duplicates
            || opt.insight.owners || opt.insight.breakdown)
            return usageError("--hotspots goes with --top, --sort and the exclusions, not with --by, --compare, "
                              "--breakdown, --members, --duplicates or --owners");
    }
    if (opt.history) {
        if (opt.inputs.empty())
            opt.inputs.push_back(".");
        if (opt.inputs.size() > 1)
            return usageError("--history counts one FOLDER");
        if (opt.pipeline.by || opt.pipeline.compare || opt.insight.members || opt.insight.duplicates
            || opt.insight.owners)
            return usageError("--history goes with --breakdown and the exclusions, not with --by, --compare, "
                              "--members, --duplicates or --owners");
    }
    if (opt.inputs.empty())
        return usageError("no FOLDER given");
    // finishOptions reports its fault through error, which becomes the usage message.
    if (std::string error; !finishOptions(opt.pipeline, error))
        return usageError(error);
    // A comparison of members, owners or copies is a review.
    if (opt.pipeline.compare && (opt.insight.members || opt.insight.owners || opt.insight.duplicates))
        opt.review = true;
    // This runs after the promotion to review above. So --compare with --members accepts --fail-if
    // even without --review.
    if ((!opt.gates.empty() || opt.annotations || opt.sarif) && !opt.review)
        return usageError("--fail-if, --annotations and --sarif go with --review");
    // A review returns here, so the structure-insight refusals below never apply to it.
    if (opt.review) {
        if (opt.history || opt.insight.hotspots)
            return usageError("--review compares two runs of a folder: it does not go with --history or --hotspots");
        if (opt.pipeline.by)
            return usageError("--review follows members, not groups of files: it does not go with --by");
        // Without a base to compare against, a review can only write a run for later, and only
        // JSON holds one.
        if (!opt.pipeline.compare && opt.format != Format::Json)
            return usageError("--review without --compare writes the run with its members for a later review: "
                              "give --format json");
        if (!opt.pipeline.compare && (!opt.gates.empty() || opt.annotations || opt.sarif))
            return usageError("--fail-if, --annotations and --sarif need --compare OLD.json: a change to judge");
        return std::nullopt;
    }
    // The structure insights are laid out over a plain run's output only.
    if (opt.pipeline.compare && opt.insight.members)
        return usageError("--members lists members, not changes: it does not go with --compare");
    if (opt.pipeline.compare && opt.insight.breakdown && opt.format == Format::Csv)
        return usageError("CSV holds one table: with --compare, --breakdown goes with text, json or markdown");
    if (opt.insight.members && opt.pipeline.by)
        return usageError("--members lists members, not files: it does not go with --by");
    if (opt.pipeline.compare && opt.insight.duplicates)
        return usageError("--duplicates lists copied code, not changes: it does not go with --compare");
    if (opt.insight.duplicates && opt.pipeline.by)
        return usageError("--duplicates lists copied code, not files: it does not go with --by");
    if (opt.pipeline.compare && opt.insight.owners)
        return usageError("--owners lists owners, not changes: it does not go with --compare");
    if (opt.insight.owners && opt.pipeline.by)
        return usageError("--owners lists owners, not files: it does not go with --by");
    // The check is told whether the output is CSV; a non-empty result is the message to show.
    if (const std::string err = checkInsightOptions(opt.insight, opt.format == Format::Csv); !err.empty())
        return usageError(err);
    return std::nullopt;
}
} // namespace

// Builds a span of C strings over arguments; the pointers stay valid while arguments lives, which
// covers this call.
std::optional<int> readCommandLine(const std::vector<std::string> &arguments, Options &opt)
{
    std::vector<const char *> args;
    for (const std::string &a : arguments)
        args.push_back(a.c_str());
    GivenArguments given;
    std::string unknown;
    const bool known = readArguments(std::span<const char *const>(args), given, unknown);
    // Inputs are stored before any option is applied, because the combination checks need them.
    opt.inputs = std::move(given.inputs);
    for (const GivenOption &o : given.options) {
        if (const auto exitCode = applyOption(o, opt))
            return exitCode;
    }
    // The known options are applied first, so --help, --version or an earlier fault among them is
    // what the user sees, ahead of the unknown option.
    if (!known)
        return usageError("unknown option '" + unknown + "'");
    return checkCombinations(opt);
}

} // namespace cli
