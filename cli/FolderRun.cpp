/*
 * Runs one count over the given folders. The pipeline is prepared (loading any earlier run to
 * compare with) and then run, showing progress on stderr. Warnings, over-deep nesting and
 * unreadable files are then reported on stderr unless quiet. The results become either a JSON
 * document or lines of text, CSV or Markdown, with insight sections and the method-code split
 * added. writeOutput writes them out. The exit code is the usage code on failure, otherwise
 * writeOutput's code or the unreadable-files code.
 */
#include "cli/FolderRun.h"

#include "cli/InsightOptions.h"
#include "cli/Output.h"
#include "cli/Pipeline.h"
#include "output/JsonSchema.h"
#include "output/Json.h"
#include "output/ResultFormats.h"
#include "output/ReviewFormats.h"

#include <cstdio>

namespace fs = std::filesystem;

namespace cli {

namespace key = report::key;

// Every unreadable file or folder is reported, not only the first. The exit code is set even when
// quiet keeps the messages back.
int reportUnreadable(const report::RunResults &results, bool quiet)
{
    int exitCode = kExitOk;
    for (const report::FileEntry &f : results.files) {
        if (!f.error)
            continue;
        exitCode = kExitUnreadableFiles;
        if (!quiet)
            std::fprintf(stderr, "tallywick-cli: cannot %s '%s': %s\n", f.folder ? "list the folder" : "read",
                         shown(report::displayPath(results, f)).c_str(), shown(f.reason).c_str());
    }
    return exitCode;
}

int runFolders(Options &opt, const ClosedStreams &closed)
{
    // Copied before opt.pipeline is moved into the pipeline, because the message below still needs
    // the path.
    const std::optional<std::string> comparePath = opt.pipeline.compare;
    cli::Pipeline pipeline(std::move(opt.pipeline));
    Progress progress(!opt.quiet && stderrIsTerminal());
    std::string error;
    bool ready = pipeline.prepare(error);
    // A comparison by category needs a base that holds its lines by category; otherwise the run
    // stops as a usage error.
    if (ready && opt.insight.breakdown && pipeline.earlier() && !pipeline.earlier()->categories) {
        error = "cannot compare lines by category with '" + comparePath.value_or(std::string())
            + "': it was written without --breakdown";
        ready = false;
    }
    // A base that holds its lines by category: the comparison says what the
    // change did to method code apart from layout and metadata.
    const bool split = ready && pipeline.earlier() && pipeline.earlier()->categories && !opt.insight.breakdown
        && (opt.format == Format::Text || opt.format == Format::Markdown);
    std::optional<counting::StructureDetail> detail = opt.insight.detail();
    if (split && !detail)
        detail = counting::StructureDetail::Categories;
    // A base with its members (--review): their code tells files renamed
    // (the exact hashes are enough; no fingerprints for copies).
    if (ready && pipeline.earlier() && pipeline.earlier()->review)
        detail = counting::StructureDetail::Changes;
    // A failure in either prepare or run ends with the usage code and the error text.
    if (!ready
        || !pipeline.run(opt.inputs, [&](const std::string &text) { progress.show(text); }, error, detail)) {
        progress.clear();
        std::fprintf(stderr, "tallywick-cli: %s\n", shown(error).c_str());
        return kExitUsage;
    }
    progress.clear();
    if (!opt.quiet) {
        for (const std::string &warning : pipeline.warnings())
            std::fprintf(stderr, "tallywick-cli: %s\n", shown(warning).c_str());
    }

    const report::RunResults &results = pipeline.results();
    if (!opt.quiet) {
        for (const report::FileEntry &f : results.files) {
            if (f.structure && f.structure->nestingCut)
                std::fprintf(stderr,
                             "tallywick-cli: '%s' nests blocks more than %zu deep: the deeper blocks count with the "
                             "block around them, and their members are not listed\n",
                             shown(report::displayPath(results, f)).c_str(), counting::kMaxNestingFollowed);
        }
    }
    // This code is kept and returned unless writing the output fails.
    int exitCode = reportUnreadable(results, opt.quiet);

    // JSON is written as it is made, a file at a time: the list of files
    // never stands in memory as text.
    std::optional<json::Value> document;
    if (opt.format == Format::Json) {
        cli::PlainOutput plain;
        plain.json = pipeline.jsonRoot();
        const std::optional<report::Subtotals> subtotals = opt.insight.wanted() ? pipeline.subtotals() : std::nullopt;
        plain.subtotals = subtotals ? &*subtotals : nullptr;
        if (const report::EarlierRun *earlier = pipeline.earlier())
            plain.categoriesBefore = earlier->categories;
        document = opt.insight.wanted() ? cli::insightJson(results, opt.insight, std::move(plain))
                                        : std::move(plain.json);
        // The file list is added last, replacing any files entry the insights put in the document.
        document->object().insert_or_assign(key::files, pipeline.filesJson(opt.insight.breakdown));
    }
    // Captures document by reference. It is handed to writeOutput only when document holds a
    // value.
    const report::LineProducer jsonLines = [&](const std::function<void(std::string_view)> &line) {
        json::write(*document, line);
    };

    // Empty for JSON, whose output comes from the document instead.
    report::Lines lines = document ? report::Lines() : pipeline.lines(opt.format, opt.eol);

    if (opt.insight.wanted() && !document) {
        // JSON is the document above: only text, CSV and Markdown come here.
        const auto format = opt.format == Format::Csv ? cli::OutputFormat::Csv
            : opt.format == Format::Markdown          ? cli::OutputFormat::Markdown
                                                      : cli::OutputFormat::Text;
        const std::optional<report::Subtotals> subtotals = pipeline.subtotals();
        cli::PlainOutput plain;
        plain.lines = std::move(lines);
        plain.subtotals = subtotals ? &*subtotals : nullptr;
        if (const report::EarlierRun *earlier = pipeline.earlier())
            plain.categoriesBefore = earlier->categories;
        lines = cli::insightOutput(format, results, opt.insight, std::move(plain));
    }

    // Placed after the insight output, separated by a blank line.
    if (split) {
        lines.emplace_back();
        lines.push_back(report::methodCodeSplitLine(*pipeline.earlier()->categories, report::categoryTotals(results),
                                                    opt.format == Format::Markdown));
    }

    // Only files that counted without error are collected, and only when the output goes to a
    // file.
    std::vector<fs::path> counted;
    if (opt.output) {
        for (const report::FileEntry &f : results.files) {
            if (!f.error)
                counted.push_back(pipeline.pathOf(f));
        }
    }
    // A failed write's code takes precedence over the unreadable-files code.
    if (const auto failed = writeOutput(opt, closed, lines, document ? &jsonLines : nullptr, counted))
        return *failed;
    return exitCode;
}

} // namespace cli
