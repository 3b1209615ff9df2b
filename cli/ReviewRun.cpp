/*
 * Runs a review: counts the inputs with review structure, then with no base given writes a base
 * (the run's JSON plus its members), and with one compares against it, checks the gates and writes
 * the review in the chosen format. GitHub annotations and SARIF go to files of their own when
 * asked, before the main output. The pipeline takes opt.pipeline by move, so the base and inputs
 * are copied first. Unreadable files, an empty run and failed gates all end with
 * kExitUnreadableFiles; errors of use end with kExitUsage.
 */
#include "cli/ReviewRun.h"

#include "Version.h"
#include "cli/FolderRun.h"
#include "cli/Output.h"
#include "cli/Pipeline.h"
#include "output/Json.h"
#include "output/JsonSchema.h"
#include "output/ReviewFormats.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace cli {

namespace key = report::key;

namespace {

// The folder's path from the current folder (the repository's top in a CI
// job), ending in '/', as annotations name files; "" for the current folder.
std::string annotationPrefix(const std::string &input)
{
    // With the current folder /repo, input /repo/app gives "app/", input "." gives "", and /other
    // stays absolute as "/other/".
    fs::path folder = counting::pathFromName(input);
    if (folder.is_absolute()) {
        std::error_code ec;
        const fs::path here = fs::current_path(ec);
        const fs::path relative = ec ? fs::path() : folder.lexically_relative(here);
        // A path starting with ".." lies outside the current folder, so the absolute path is kept.
        if (!relative.empty() && *relative.begin() != "..")
            folder = relative;
    }
    std::string prefix = folder.lexically_normal().generic_string();
    while (!prefix.empty() && prefix.back() == '/')
        prefix.pop_back();
    if (prefix.empty() || prefix == ".")
        return {};
    return prefix + '/';
}

// Writes lines to a file of their own (annotations, SARIF), as -o writes.
std::optional<int> writeBeside(const Options &opt, const ClosedStreams &closed, const std::string &path,
                               const report::Lines &lines)
{
    // A copy, so the main output's file, format and line ends stay as given; Json makes names
    // readable rather than exact bytes, and lines end in LF.
    Options to = opt;
    to.output = path;
    to.format = Format::Json; // names as they are, made readable
    to.eol = "\n";
    return writeOutput(to, closed, lines);
}

report::Lines jsonLines(const json::Value &value)
{
    report::Lines lines;
    json::write(value, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

} // namespace

int runReview(Options &opt, const ClosedStreams &closed)
{
    // Copied before opt.pipeline is moved into the pipeline below.
    const std::string base = opt.pipeline.compare.value_or(std::string());
    const std::vector<std::string> inputs = opt.inputs;
    cli::Pipeline pipeline(std::move(opt.pipeline));
    // Progress shows only when not quiet and standard error is a terminal.
    Progress progress(!opt.quiet && stderrIsTerminal());
    std::string error;
    if (!pipeline.prepare(error)
        || !pipeline.run(inputs, [&](const std::string &text) { progress.show(text); }, error,
                         counting::StructureDetail::Review)) {
        // The progress line is cleared before the error, so the two don't share a line.
        progress.clear();
        std::fprintf(stderr, "tallywick-cli: %s\n", shown(error).c_str());
        return kExitUsage;
    }
    progress.clear();
    const report::EarlierRun *earlier = pipeline.earlier();
    // A base was given but holds no members to review against.
    if (!base.empty() && (!earlier || !earlier->review)) {
        std::fprintf(stderr,
                     "tallywick-cli: cannot review against '%s': it holds no members (write it with --review "
                     "--format json)\n",
                     shown(base).c_str());
        return kExitUsage;
    }
    if (!opt.quiet) {
        for (const std::string &warning : pipeline.warnings())
            std::fprintf(stderr, "tallywick-cli: %s\n", shown(warning).c_str());
    }
    const report::RunResults &results = pipeline.results();
    int exitCode = reportUnreadable(results, opt.quiet);
    // A folder with nothing to count is no change to pass: most likely the
    // wrong folder.
    if (results.filesProcessed == 0) {
        std::fprintf(stderr, "tallywick-cli: no project files found in %s\n",
                     shown(report::join(inputs, ", ")).c_str());
        exitCode = kExitUnreadableFiles;
    }
    // The members of this run, used both for a new base and for the change.
    const report::ReviewSide now = report::reviewSide(results, pipeline.manifestsMet());

    if (!earlier) {
        // The base of a later review: the run's JSON with its members.
        json::Object root = pipeline.jsonRoot();
        root.insert_or_assign(key::files, pipeline.filesJson(false));
        root.insert_or_assign(key::review, report::reviewBaseJson(now));
        if (const auto failed = writeOutput(opt, closed, jsonLines(json::Value(std::move(root)))))
            return *failed;
        return exitCode;
    }

    const report::Review review = report::reviewChange(*earlier->review, now, opt.insight.minLines);
    const std::vector<report::GateResult> gates = report::checkGates(review, opt.gates);
    report::ReviewHeading heading;
    heading.base = base;
    // A top of 0 means the default of 5.
    heading.top = opt.insight.top == 0 ? 5 : opt.insight.top;
    for (const report::GateResult &g : gates) {
        if (!g.failed)
            continue;
        // A failed gate exits as unreadable files do, whether or not it is shown.
        exitCode = kExitUnreadableFiles;
        if (!opt.quiet)
            std::fprintf(stderr, "tallywick-cli: condition %s failed: %s\n", shown(g.gate->text).c_str(),
                         shown(g.why).c_str());
    }

    report::Lines lines;
    switch (opt.format) {
    case Format::Markdown: lines = report::reviewMarkdownLines(review, gates, heading); break;
    case Format::Csv: lines = report::reviewCsvLines(review); break;
    case Format::Text: lines = report::reviewTextLines(review, gates, heading); break;
    case Format::Json: {
        json::Object root{{key::formatVersion, report::kJsonFormatVersion},
                          {key::base, base},
                          {key::verdict, report::reviewVerdict(review)},
                          {key::review, report::reviewJson(review, gates)}};
        lines = jsonLines(json::Value(std::move(root)));
        break;
    }
    }
    // Annotations name files from the current folder only when there is one input; otherwise the
    // prefix is empty.
    const std::string prefix = inputs.size() == 1 ? annotationPrefix(inputs.front()) : std::string();
    if (opt.annotations) {
        // A side file that cannot be written ends the run before the main output is written.
        if (const auto failed = writeBeside(opt, closed, *opt.annotations,
                                            report::githubAnnotationLines(review, gates, prefix, heading.top)))
            return *failed;
    }
    if (opt.sarif) {
        const json::Object sarif = report::sarifJson(review, gates, prefix, heading.top, TALLYWICK_VERSION);
        if (const auto failed = writeBeside(opt, closed, *opt.sarif, jsonLines(json::Value(sarif))))
            return *failed;
    }
    // The main output is written last, after the annotation and SARIF files.
    if (const auto failed = writeOutput(opt, closed, lines))
        return *failed;
    return exitCode;
}

} // namespace cli
