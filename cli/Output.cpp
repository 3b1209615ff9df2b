#include "cli/Output.h"

#include "core/walk/NativeFiles.h"
#include "core/xojo/ProjectFiles.h"

#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace cli {

namespace {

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

bool namesStandardOutput(const std::string &path)
{
    return path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1";
}

} // namespace

std::optional<int> writeOutput(Options &opt, const ClosedStreams &closed, const report::Lines &lines,
                               const report::LineProducer *stream, const std::vector<fs::path> &counted)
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

// The folder as the output names it: absolute, without a separator at the end.
std::string shownFolder(const fs::path &given)
{
    fs::path absolute = fs::absolute(given).lexically_normal();
    if (absolute.has_relative_path() && !absolute.has_filename())
        absolute = absolute.parent_path();
    return counting::nameOfPath(absolute);
}

} // namespace cli
