// tallywick-cli: the same counting as the Tallywick window, for scripts and CI.
//
//   tallywick-cli [options] FOLDER|FILE...
//
// Finds the project files under each FOLDER exactly as the window does, counts
// them (on all processor cores; the output is that of a one-by-one run) and
// prints the report in the layout of the saved report file, or as CSV, JSON
// or Markdown. This file reads the options and writes the output; the run
// itself, with exclusions, subtotals and comparisons, is cli/Pipeline, and
// the structure insights are cli/InsightOptions.
// Exit status: 0 every file counted; 1 some files or sub-folders could not
// be read (listed on standard error); 2 usage error, a folder that does not
// exist or cannot be listed, an earlier report that cannot be read, or
// output that cannot be written.

#include "Version.h"
#include "output/JsonSchema.h"
#include "cli/Console.h"
#include "cli/InsightOptions.h"
#include "cli/Options.h"
#include "cli/Pipeline.h"
#include "cli/PipelineOptions.h"
#include "core/run/ParallelCount.h"
#include "core/walk/ProjectScanner.h"
#include "core/history/Dates.h"
#include "core/history/History.h"
#include "core/history/Hotspots.h"
#include "core/walk/NativeFiles.h"
#include "core/xojo/ProjectFiles.h"
#include "output/HistoryFormats.h"
#include "output/Json.h"
#include "output/ReportFile.h"
#include "output/ReportLayout.h"
#include "output/ResultFormats.h"
#include "output/Summary.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#elif defined(_WIN32)
#include <io.h>
#endif

namespace key = report::key;

namespace fs = std::filesystem;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUnreadableFiles = 1;
constexpr int kExitUsage = 2;

using cli::Format;

struct Options {
    std::vector<std::string> inputs;
    cli::PipelineOptions pipeline;
    std::optional<std::string> output; // the bytes as given: a name need not be valid in the locale
    Format format = Format::Text;
    std::string eol{report::kPlatformLineEnd};
    bool quiet = false;
    cli::InsightOptions insight;
    bool history = false;
    std::string revision = "HEAD";
    bool revisionGiven = false;
    std::optional<std::int64_t> since; // seconds since 1970
    std::optional<std::int64_t> until;
};

// A text for standard error: control characters in names made visible, so
// no name can split a message or reach the terminal as an escape sequence.
// A byte that is not UTF-8 shows as U+FFFD.
std::string shown(std::string_view text)
{
    return report::readable(report::visibleText(text));
}

int usageError(const std::string &message)
{
    std::fprintf(stderr, "tallywick-cli: %s\nTry 'tallywick-cli --help' for more information.\n",
                 shown(message).c_str());
    return kExitUsage;
}

bool stderrIsTerminal()
{
#if !defined(_WIN32)
    return ::isatty(2) == 1;
#elif defined(_WIN32)
    return ::_isatty(2) != 0;
#else
    return false;
#endif
}

// Parses argv; returns an exit code when the program should end at once.
// The options take effect in the order given, so the first fault met is
// the one reported.
std::optional<int> parse(const std::vector<std::string> &arguments, Options &opt)
{
    std::vector<const char *> args;
    for (const std::string &a : arguments)
        args.push_back(a.c_str());
    cli::GivenArguments given;
    std::string unknown;
    const bool known = cli::readArguments(std::span<const char *const>(args), given, unknown);
    opt.inputs = std::move(given.inputs);
    for (const cli::GivenOption &o : given.options) {
        const std::string v = o.value.value_or(std::string());
        std::string error;
        switch (o.id) {
        case cli::OptionId::Help:
            std::fputs(cli::helpText().c_str(), stdout);
            return kExitOk;
        case cli::OptionId::Version:
            std::printf("tallywick-cli %s\n", TALLYWICK_VERSION);
            return kExitOk;
        case cli::OptionId::Quiet:
            opt.quiet = true;
            break;
        case cli::OptionId::Output:
            if (!o.value || v.empty())
                return usageError("--output needs a file name");
            opt.output = v;
            break;
        case cli::OptionId::Format:
            if (!o.value)
                return usageError("--format needs text, csv, json or markdown");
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
        case cli::OptionId::Eol:
            if (!o.value)
                return usageError("--eol needs lf or crlf");
            if (v == "lf")
                opt.eol = "\n";
            else if (v == "crlf")
                opt.eol = "\r\n";
            else
                return usageError("unknown line end '" + v + "' (use lf or crlf)");
            break;
        case cli::OptionId::History:
            opt.history = true;
            break;
        case cli::OptionId::Rev:
            if (!o.value || v.empty())
                return usageError("--rev needs a commit");
            opt.revision = v;
            opt.revisionGiven = true;
            break;
        case cli::OptionId::Since:
        case cli::OptionId::Until:
            if (!o.value || v.empty())
                return usageError(std::string(o.id == cli::OptionId::Since ? "--since" : "--until") + " needs a date");
            if (const auto time = counting::parseDate(v, std::int64_t(std::time(nullptr))); !time)
                return usageError("'" + v + "' is not a date for " + (o.id == cli::OptionId::Since ? "--since" : "--until")
                                  + " (such as 2026-03-01, 2026-03-01T14:30:00+02:00, @1767225600 or \"3 weeks ago\")");
            else
                (o.id == cli::OptionId::Since ? opt.since : opt.until) = *time;
            break;
        default:
            if (const auto r = cli::applyInsightOption(o, opt.insight, error); r == cli::OptionResult::Error)
                return usageError(error);
            else if (r == cli::OptionResult::Taken)
                break;
            if (cli::applyPipelineOption(o, opt.pipeline, error) == cli::Taken::Error)
                return usageError(error);
            break;
        }
    }
    if (!known)
        return usageError("unknown option '" + unknown + "'");
    if ((opt.revisionGiven || opt.since || opt.until) && !opt.history && !opt.insight.hotspots)
        return usageError("--rev, --since and --until go with --history or --hotspots");
    if (opt.insight.hotspots) {
        if (opt.history)
            return usageError("--history and --hotspots are two runs: give one");
        if (opt.until)
            return usageError("--until goes with --history; --hotspots ranks the members at --rev");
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
    if (std::string error; !cli::finishOptions(opt.pipeline, error))
        return usageError(error);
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
    if (const std::string err = cli::checkInsightOptions(opt.insight, opt.format == Format::Csv); !err.empty())
        return usageError(err);
    return std::nullopt;
}

class Progress {
public:
    explicit Progress(bool enabled) : m_enabled(enabled) {}
    void show(const std::string &text)
    {
        if (!m_enabled)
            return;
        std::fprintf(stderr, "\r\033[K%s", shown(text).c_str());
        std::fflush(stderr);
        m_shown = true;
    }
    void clear()
    {
        if (m_shown)
            std::fputs("\r\033[K", stderr);
        m_shown = false;
    }

private:
    bool m_enabled;
    bool m_shown = false;
};

// True when the output would replace one of the files the run counted.
bool replacesACountedFile(const fs::path &target, const std::vector<fs::path> &counted)
{
    counting::FolderId id;
    if (!counting::identityOfPath(target, id))
        return false;
    for (const fs::path &file : counted) {
        counting::FolderId other;
        if (counting::identityOfPath(file, other) && other == id)
            return true;
    }
    return false;
}

// Whether a report written to target would replace a project file of the
// folder (uncommitted work included) that a history run reads from git.
bool replacesAProjectFile(const fs::path &target, const fs::path &folder)
{
    if (!counting::isProjectFileName(counting::nameOfPath(target.filename())))
        return false;
    counting::FolderId top;
    if (!counting::identityOfPath(folder, top))
        return false;
    std::error_code ec;
    fs::path at = fs::absolute(target, ec).lexically_normal().parent_path();
    for (int depth = 0; !ec && depth < 4096; ++depth) {
        counting::FolderId id;
        if (counting::identityOfPath(at, id) && id == top)
            return true;
        if (at == at.parent_path())
            break;
        at = at.parent_path();
    }
    return false;
}

// The refusal of an output that would replace a project file of the folder.
std::optional<int> refuseProjectOutput(const Options &opt)
{
    if (!opt.output || *opt.output == "-")
        return std::nullopt;
    const fs::path target = counting::pathFromName(*opt.output);
    if (!replacesAProjectFile(target, counting::pathFromName(opt.inputs.front())))
        return std::nullopt;
    std::fprintf(stderr, "tallywick-cli: cannot write '%s': it is one of the files being counted\n",
                 shown(report::nativePath(target)).c_str());
    return kExitUsage;
}

// What could not be read of a repository, one line each on standard error.
void reportUnreadable(const std::vector<counting::UnreadableVersion> &unreadable)
{
    for (const counting::UnreadableVersion &u : unreadable)
        std::fprintf(stderr, "tallywick-cli: cannot read '%s' (object %s, from commit %s): %s\n",
                     shown(u.path).c_str(), u.object.c_str(), shown(u.commit.substr(0, 12)).c_str(),
                     shown(u.reason).c_str());
}

// Standard streams the program was started without. Each gets /dev/null so
// that no file opened later takes its number and receives the report.
struct ClosedStreams {
    bool output = false;
    bool error = false;
};

ClosedStreams reserveClosedStreams()
{
    ClosedStreams closed;
#if !defined(_WIN32)
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1)
            continue;
        (fd == 1 ? closed.output : closed.error) = (fd != 0);
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
#endif
    return closed;
}

bool namesStandardOutput(const std::string &path)
{
    return path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1";
}

int run(int argc, char **argv);

// Writes the output where the options say (a file, or standard output):
// the lines, or the stream when one is given. A file the run counted is not
// replaced. An exit code when that fails; a reader that has what it wants
// (| head) ends the run quietly.
std::optional<int> writeOutput(Options &opt, const ClosedStreams &closed, const report::Lines &lines,
                               const report::LineProducer *stream = nullptr,
                               const std::vector<fs::path> &counted = {})
{
    // "-o -" is standard output, as "-" is by convention.
    if (opt.output && *opt.output == "-")
        opt.output.reset();
    if (closed.output && (!opt.output || namesStandardOutput(*opt.output))) {
        std::fprintf(stderr, "tallywick-cli: cannot write to standard output: it is closed\n");
        return kExitUsage;
    }
    // CSV is data: names keep their very bytes. The text and Markdown
    // tables are for people: a byte that is not UTF-8 shows as U+FFFD.
    // (JSON writes such bytes as escapes, so its lines are plain text.)
    const report::NameBytes names = opt.format == Format::Csv ? report::NameBytes::Exact : report::NameBytes::Readable;
    if (opt.output) {
        const fs::path target = counting::pathFromName(*opt.output);
        if (replacesACountedFile(target, counted)) {
            std::fprintf(stderr, "tallywick-cli: cannot write '%s': it is one of the files being counted\n",
                         shown(report::nativePath(target)).c_str());
            return kExitUsage;
        }
        const report::SaveOutcome saved = stream ? report::writeReportStream(target, *stream, opt.eol)
                                                 : report::writeReportLines(target, lines, opt.eol, nullptr, names);
        if (saved.status != report::SaveOutcome::Status::Saved) {
            std::fprintf(stderr, "tallywick-cli: cannot write '%s': %s\n", shown(report::nativePath(target)).c_str(),
                         shown(saved.error).c_str());
            return kExitUsage;
        }
    } else if (const report::SaveOutcome out = stream ? report::writeStreamToStandardOutput(*stream, opt.eol)
                                                      : report::writeReportToStandardOutput(lines, opt.eol, names);
               out.status != report::SaveOutcome::Status::Saved && !out.readerGone) {
        std::fprintf(stderr, "tallywick-cli: cannot write to standard output: %s\n", shown(out.error).c_str());
        return kExitUsage;
    }
    return std::nullopt;
}

// The folder as the output names it: absolute, without a separator at the end.
std::string shownFolder(const fs::path &given)
{
    fs::path absolute = fs::absolute(given).lexically_normal();
    if (absolute.has_relative_path() && !absolute.has_filename())
        absolute = absolute.parent_path();
    return counting::nameOfPath(absolute);
}

// --hotspots: the members at the revision, by changes times complexity.
int runHotspots(Options &opt, const ClosedStreams &closed)
{
    Progress progress(!opt.quiet && stderrIsTerminal());
    if (const auto refused = refuseProjectOutput(opt))
        return *refused;
    counting::HotspotOptions h;
    h.folder = counting::pathFromName(opt.inputs.front());
    h.revision = opt.revision;
    h.since = opt.since;
    h.exclusions = &opt.pipeline.exclusions;
    counting::Hotspots hotspots = counting::readHotspots(h, [&](const std::string &text) { progress.show(text); });
    progress.clear();
    if (hotspots.status == counting::Hotspots::Status::Failed) {
        std::fprintf(stderr, "tallywick-cli: %s\n", shown(hotspots.error).c_str());
        return kExitUsage;
    }
    const std::string &order = opt.insight.sortName;
    counting::rankHotspots(hotspots.members, order == "changes"  ? counting::HotspotOrder::Changes
                                             : order == "complexity" ? counting::HotspotOrder::Complexity
                                                                     : counting::HotspotOrder::Score);
    const std::string folder = shownFolder(h.folder);
    const std::size_t top = opt.insight.top;
    report::Lines lines;
    switch (opt.format) {
    case Format::Text:
        lines = report::hotspotTextLines(hotspots, folder, top);
        break;
    case Format::Csv:
        lines = report::hotspotCsvLines(hotspots, top);
        break;
    case Format::Json:
        lines = report::jsonText(json::Value(report::hotspotJson(hotspots, folder, top)));
        break;
    case Format::Markdown:
        lines = report::hotspotMarkdownLines(hotspots, top);
        break;
    }
    if (const auto failed = writeOutput(opt, closed, lines))
        return *failed;
    if (hotspots.status == counting::Hotspots::Status::Damaged) {
        reportUnreadable(hotspots.unreadable);
        return kExitUnreadableFiles;
    }
    return kExitOk;
}

// --history: the first-parent line of the repository, counted commit by commit.
int runHistory(Options &opt, const ClosedStreams &closed)
{
    Progress progress(!opt.quiet && stderrIsTerminal());
    if (const auto refused = refuseProjectOutput(opt))
        return *refused;
    counting::HistoryOptions h;
    h.folder = counting::pathFromName(opt.inputs.front());
    h.revision = opt.revision;
    h.since = opt.since;
    h.until = opt.until;
    h.exclusions = &opt.pipeline.exclusions;
    h.categories = opt.insight.breakdown;
    const counting::History history = counting::readHistory(h, [&](const std::string &text) { progress.show(text); });
    progress.clear();
    if (history.status == counting::History::Status::Failed) {
        std::fprintf(stderr, "tallywick-cli: %s\n", shown(history.error).c_str());
        return kExitUsage;
    }
    const std::string folder = shownFolder(h.folder);
    report::Lines lines;
    switch (opt.format) {
    case Format::Text:
        lines = report::historyTextLines(history, folder, h.categories);
        break;
    case Format::Csv:
        lines = report::historyCsvLines(history, h.categories);
        break;
    case Format::Json:
        lines = report::jsonText(json::Value(report::historyJson(history, folder, h.categories)));
        break;
    case Format::Markdown:
        lines = report::historyMarkdownLines(history, h.categories);
        break;
    }
    if (!opt.quiet && (opt.format == Format::Csv || opt.format == Format::Json)) {
        for (const std::string &note : report::historyNotes(history))
            std::fprintf(stderr, "tallywick-cli: %s\n", shown(note).c_str());
    }
    if (const auto failed = writeOutput(opt, closed, lines))
        return *failed;
    if (history.status == counting::History::Status::Damaged) {
        reportUnreadable(history.unreadable);
        return kExitUnreadableFiles;
    }
    return kExitOk;
}

} // namespace

int main(int argc, char **argv)
{
    // Running out of memory ends the run with a message, and nothing
    // half-written: a report file is replaced only once it is complete.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        std::fputs("tallywick-cli: not enough memory\n", stderr);
        return kExitUsage;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tallywick-cli: %s\n", shown(e.what()).c_str());
        return kExitUsage;
    } catch (...) {
        std::fputs("tallywick-cli: an unexpected failure ended the run\n", stderr);
        return kExitUsage;
    }
}

namespace {

int run(int argc, char **argv)
{
    const ClosedStreams closed = reserveClosedStreams();
    cli::useUtf8Console();
    Options opt;
    if (const auto exitCode = parse(cli::systemArguments(argc, argv), opt))
        return *exitCode;

    if (opt.history)
        return runHistory(opt, closed);
    if (opt.insight.hotspots)
        return runHotspots(opt, closed);

    const std::optional<std::string> comparePath = opt.pipeline.compare;
    cli::Pipeline pipeline(std::move(opt.pipeline));
    Progress progress(!opt.quiet && stderrIsTerminal());
    std::string error;
    bool ready = pipeline.prepare(error);
    if (ready && opt.insight.breakdown && pipeline.earlier() && !pipeline.earlier()->categories) {
        error = "cannot compare lines by category with '" + comparePath.value_or(std::string())
            + "': it was written without --breakdown";
        ready = false;
    }
    if (!ready
        || !pipeline.run(opt.inputs, [&](const std::string &text) { progress.show(text); }, error,
                         opt.insight.detail())) {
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
    int exitCode = kExitOk;
    for (const report::FileEntry &f : results.files) {
        if (!f.error)
            continue;
        exitCode = kExitUnreadableFiles;
        if (!opt.quiet)
            std::fprintf(stderr, "tallywick-cli: cannot %s '%s': %s\n", f.folder ? "list the folder" : "read",
                         shown(report::displayPath(results, f)).c_str(), shown(f.reason).c_str());
    }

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
        const bool breakdown = opt.insight.breakdown;
        document->object().insert_or_assign(key::files, pipeline.filesJson(opt.insight.breakdown));
    }
    const report::LineProducer jsonLines = [&](const std::function<void(std::string_view)> &line) {
        json::write(*document, line);
    };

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

    std::vector<fs::path> counted;
    if (opt.output) {
        for (const report::FileEntry &f : results.files) {
            if (!f.error)
                counted.push_back(pipeline.pathOf(f));
        }
    }
    if (const auto failed = writeOutput(opt, closed, lines, document ? &jsonLines : nullptr, counted))
        return *failed;
    return exitCode;
}
} // namespace
