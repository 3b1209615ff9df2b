/*
 * Turns the inputs on the command line into one set of counted results and lays them out.
 * prepare() reads the earlier run for --compare. run() feeds every folder walk and single file
 * into one ProjectRun, then splits the outcomes back into inputs by their start offsets, and
 * builds the manifests, grouping and comparison from them. lines(), jsonRoot() and filesJson()
 * only read m_results, m_grouping and m_comparison, so they belong after a successful run(); a
 * comparison is made only when prepare() ran first. Inputs counted once, other formats and long
 * manifest lines leave notes in m_warnings for the caller.
 */
#include "cli/Pipeline.h"
#include "output/JsonSchema.h"

#include "core/run/ProjectRun.h"
#include "core/xojo/ProjectManifest.h"
#include "core/walk/ProjectScanner.h"
#include "output/InsightFormats.h"
#include "output/ReportLayout.h"

#include <algorithm>
#include <ctime>

#include <filesystem>
#include <unordered_set>

namespace key = report::key;

namespace fs = std::filesystem;

namespace cli {

namespace {

// Drops separators at the end, so "src/" and "src//" both label as "src"; the size check keeps a
// lone "/" as it is.
std::string labelOf(const std::string &given)
{
    std::string label = given;
    while (label.size() > 1 && (label.back() == '/' || label.back() == '\\'))
        label.pop_back();
    return label;
}

// The folder as the user means it: absolute, without "." and ".." steps or
// a separator at the end, links left as they are.
fs::path meantPath(const fs::path &given, std::error_code &ec)
{
    // When absolute() fails, ec is set and the given path comes back unchanged.
    fs::path absolute = fs::absolute(given, ec).lexically_normal();
    if (ec)
        return given;
    // A normalized "/a/b/" ends in an empty file name, so its parent "/a/b" is taken; a root such
    // as "/" has no relative path and stays.
    if (absolute.has_relative_path() && !absolute.has_filename())
        absolute = absolute.parent_path();
    return absolute;
}

} // namespace

bool Pipeline::prepare(std::string &error)
{
    // Without --compare there is nothing to read; otherwise m_earlier is set here for run() to
    // compare against.
    if (!m_options.compare)
        return true;
    std::string why;
    m_earlier = report::readEarlierRun(*m_options.compare, &why);
    if (!m_earlier) {
        error = "cannot compare with '" + *m_options.compare + "': " + why;
        return false;
    }
    return true;
}

bool Pipeline::run(const std::vector<std::string> &inputs, const ShowProgress &progress, std::string &error,
                   std::optional<counting::StructureDetail> structure)
{
    const counting::Exclusions &exclusions = m_options.exclusions;
    // Every file and folder counts once per run, however the inputs
    // overlap: folders by the walks' shared memory, single files by their
    // identity.
    counting::WalkMemory walks;
    std::unordered_set<counting::FolderId, counting::FolderIdHash> singleFiles;
    fs::path walkRoot;
    std::string walkLabel;
    // The walk reports a folder an earlier input already walked, relative to this walk's root; an
    // empty relative is the root itself, shown by the input's label. walkLabel is captured by
    // reference and set before each walk, so it names the current input.
    walks.repeated = [&](const std::string &relative) {
        const std::string where = relative.empty() ? walkLabel : walkLabel + '/' + relative;
        m_warnings.push_back("'" + where + "' is counted once: an earlier input holds it already");
    };
    // Asked for each entry of a walk: the exclusions first, then, for files only, whether the same
    // file was given as an input of its own before. The identity lookup is skipped when no single
    // files were given, so plain folder runs check no identities here.
    const auto leaveOut = [&](const std::string &relative, bool folder) {
        if (!exclusions.isEmpty() && exclusions.excludes(relative, folder))
            return true;
        if (folder || singleFiles.empty())
            return false;
        counting::FolderId id;
        if (!counting::identityOfPath(walkRoot / counting::pathFromName(relative), id) || !singleFiles.contains(id))
            return false;
        m_warnings.push_back("'" + walkLabel + "/" + relative + "' is counted once: it was given as an input of its own before");
        return true;
    };

    // starts[i] is the index in run.files() of input i's first file; the entry added after the
    // loop closes the last range, so input i owns [starts[i], starts[i+1]). Two folders of 3 and 5
    // files give {0, 3, 8}; a skipped duplicate file gives an empty range.
    std::vector<std::size_t> starts;
    std::vector<report::RunInput> runInputs;
    // Files are counted while the walks are still finding more; the
    // outcomes come back in the order they were found. Manifests also say
    // which module or class each file lies in, which names the owners of
    // its members.
    counting::ProjectRun run(counting::CountDetail{structure, m_options.by == report::GroupBy::Project || structure});
    // With --formats text, XML and binary project files are left out; noteOtherFormats then names
    // them in a warning.
    if (m_options.textFormatOnly)
        run.setOtherFormats(counting::ProjectRun::OtherFormats::Leave);
    if (progress)
        progress("Finding project files...");
    for (const std::string &given : inputs) {
        std::error_code ec;
        const fs::path absolute = meantPath(fs::path(given), ec);
        const std::string path = counting::nameOfPath(absolute);
        const std::string &shown = path;
        starts.push_back(run.files().size());
        // singleFile starts false and is set only for a project file given on its own.
        report::RunInput input{path, labelOf(given), false};
        if (fs::is_directory(absolute, ec)) {
            // Set before the walk, so the callbacks above name entries of this input.
            walkRoot = absolute;
            walkLabel = input.label;
            ++walks.walk;
            const counting::ScanResult scan = run.addFolder(absolute, nullptr, leaveOut, &walks);
            // A folder that cannot be listed ends the whole run with no results.
            if (scan.status == counting::ScanResult::Status::FolderError) {
                error = "cannot list the folder '" + scan.failedFolder + "': " + scan.reason;
                return false;
            }
        } else if (fs::exists(absolute, ec)) {
            const std::string name = counting::nameOfPath(absolute.filename());
            // A file is taken only when its name is a project file's or one of the other formats'.
            if (!counting::isProjectFileName(name) && !counting::isOtherFormatFileName(name)) {
                error = "'" + shown + "' is not a folder or a Xojo project file";
                return false;
            }
            input.singleFile = true;
            counting::FolderId id;
            counting::FolderId folderId;
            // When the identity cannot be read, the file is added without either duplicate check.
            const bool known = counting::identityOfPath(absolute, id);
            // insert() returning false means the same file was given before, under this or another
            // name.
            if (known && !singleFiles.insert(id).second) {
                m_warnings.push_back("'" + input.label + "' is counted once: it was given before");
            } else if (known && counting::identityOfPath(absolute.parent_path(), folderId)
                       && walks.walked.contains(folderId)) {
                m_warnings.push_back("'" + input.label + "' is counted once: an earlier input holds it already");
            } else {
                run.addFile({absolute.native(), name, name, std::string(), false, {}, {}, false});
            }
        } else {
            // Reached also when exists() fails, since it then returns false.
            error = "'" + shown + "' is not a folder that exists";
            return false;
        }
        // m_roots and runInputs get one entry per input even when the file was skipped, so input
        // indexes stay the same in starts, m_roots and the results; pathOf depends on this.
        m_roots.push_back(absolute);
        runInputs.push_back(std::move(input));
    }
    starts.push_back(run.files().size());

    // Taken before counting so the progress reads "Counting: 120 of 800 files".
    const std::size_t total = run.files().size();
    // outcomes[f] belongs to files[f]; the loop below pairs them by index.
    std::vector<counting::FileOutcome> outcomes = run.takeOutcomes([&](std::size_t done) {
        if (progress)
            progress("Counting: " + std::to_string(done) + " of " + std::to_string(total) + " files");
    });
    std::vector<counting::ProjectFile> files = run.takeFiles();
    noteOtherFormats(run.otherFormats());

    // The results take the files' names over from the list.
    const std::span<counting::ProjectFile> allFiles(files);
    const std::span<const counting::FileOutcome> allOutcomes(outcomes);
    std::vector<report::ManifestMet> &manifestsMet = m_manifestsMet;
    for (std::size_t i = 0; i < runInputs.size(); ++i) {
        const std::size_t from = starts[i];
        const std::size_t count = starts[i + 1] - from;
        for (std::size_t f = from; f < from + count; ++f) {
            // Every manifest is recorded, whatever the grouping, for qualifyOwners and the review.
            if (outcomes[f].manifest) // they name the owners of the members
                manifestsMet.push_back({static_cast<int>(i), files[f].relativePath, outcomes[f].manifest});
        }
        // Only --by project needs the manifests' member lists.
        if (m_options.by == report::GroupBy::Project)
            takeManifests(allFiles.subspan(from, count), allOutcomes.subspan(from, count), static_cast<int>(i));
        report::appendInput(m_results, runInputs[i], allFiles.subspan(from, count), allOutcomes.subspan(from, count));
    }
    // Runs once, after every input is appended and every manifest met is known.
    report::qualifyOwners(m_results, manifestsMet);
    if (m_options.by)
        m_grouping.emplace(*m_options.by, m_results.inputs, m_manifests);
    if (m_earlier) {
        m_comparison = report::compareRuns(*m_earlier, m_results, m_grouping ? &*m_grouping : nullptr);
        m_comparison->earlierPath = *m_options.compare;
        // A base with its members: the files moved or renamed are one row.
        if (m_earlier->review
            && (structure == counting::StructureDetail::Changes || structure == counting::StructureDetail::Review)) {
            const report::ReviewSide now = report::reviewSide(m_results, m_manifestsMet);
            report::markRenames(*m_comparison, report::reviewChange(*m_earlier->review, now));
        }
    }
    return true;
}

namespace {

std::string counted(std::size_t n, const char *one, const char *many)
{
    // counted(1, "file", "files") gives "1 file"; counted(3, ...) gives "3 files".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

void Pipeline::noteOtherFormats(const counting::OtherFormatTally &tally)
{
    // No XML or binary files met, so nothing to note.
    if (tally.files() == 0)
        return;
    // Files left out (--formats text) give one warning naming the first of them, and the counts
    // are not added.
    if (!tally.leftOut.empty()) {
        m_warnings.push_back(counted(tally.files(), "file", "files") + " in XML or binary format left out (--formats text): '"
                             + tally.leftOut.front() + "'" + (tally.leftOut.size() > 1 ? " and others" : ""));
        return;
    }
    std::string note;
    // Two XML files of 10 items give "10 items counted from 2 XML files"; the later parts add on
    // with "; ".
    if (tally.xmlFiles)
        note = counted(tally.xmlItems, "item", "items") + " counted from " + counted(tally.xmlFiles, "XML file", "XML files");
    if (tally.binaryFiles)
        note += (note.empty() ? "" : ", ") + counted(tally.binaryItems, "item", "items") + " counted from "
            + counted(tally.binaryFiles, "binary file", "binary files");
    if (tally.encrypted)
        note += "; " + counted(tally.encrypted, "item is", "items are") + " encrypted and cannot be read";
    if (tally.unreadable)
        note += "; " + counted(tally.unreadable, "file", "files") + " could not be read";
    if (tally.outside)
        note += "; " + counted(tally.outside, "external item", "external items")
            + " not counted (outside the folder, or naming the project itself)";
    if (tally.estimated)
        note += "; the layout and metadata lines of " + counted(tally.estimated, "item", "items")
            + " are estimated (saved by an IDE whose text is not known line for line)";
    m_warnings.push_back(note);
}

fs::path Pipeline::pathOf(const report::FileEntry &file) const
{
    const auto input = static_cast<std::size_t>(file.input);
    // A single file's root is the file itself, so its relative path is not appended. at() throws
    // on an index with no input.
    if (m_results.inputs.at(input).singleFile)
        return m_roots.at(input);
    return m_roots.at(input) / counting::pathFromName(file.relativePath);
}

void Pipeline::takeManifests(std::span<const counting::ProjectFile> files,
                             std::span<const counting::FileOutcome> outcomes, int input)
{
    // Bounded by both spans, so a shorter outcomes list cannot be read past.
    for (std::size_t i = 0; i < files.size() && i < outcomes.size(); ++i) {
        const counting::FileOutcome &out = outcomes[i];
        if (!out.manifest)
            continue; // not a manifest, or its row says it could not be read
        const counting::ProjectFile &f = files[i];
        // The warning is added, but the members that were read are still taken.
        if (out.manifest->longLine)
            m_warnings.push_back("'" + f.relativePath + "' has a line too long to read as part of the project's list of files");
        report::ProjectManifestEntry manifest;
        manifest.input = input;
        manifest.relativePath = f.relativePath;
        for (const std::string &member : out.manifest->members) {
            // Each member is resolved against the manifest's own path; an empty result is dropped.
            std::string resolved = counting::resolveMember(f.relativePath, member);
            if (!resolved.empty())
                manifest.members.push_back(std::move(resolved));
        }
        m_manifests.push_back(std::move(manifest));
    }
}

report::Lines Pipeline::textLines(std::string_view eol) const
{
    // The time is read when the lines are made, not when the run counted.
    const std::string generated = report::generatedText(std::time(nullptr));
    // A comparison has its own layout and gets neither the project path lines nor subtotals.
    if (m_comparison) {
        report::ComparisonHeading heading;
        heading.generated = generated;
        for (const report::RunInput &input : m_results.inputs)
            heading.projectPaths.push_back(input.path);
        return report::comparisonTextLines(*m_comparison, heading);
    }
    report::ReportInput input;
    input.rows = report::tableRows(m_results);
    input.summary = report::summaryText(m_results, eol);
    input.projectFolder = m_roots.front();
    input.generated = generated;
    input.lineTerminator = eol;
    report::Lines lines = *report::reportLines(input);
    // Line 4 names the folder; several inputs get one such line each.
    constexpr std::size_t kProjectPathLine = 3;
    if (m_results.inputs.size() > 1 && lines.size() > kProjectPathLine
        && lines[kProjectPathLine].starts_with(report::kProjectPathPrefix)) {
        lines.erase(lines.begin() + kProjectPathLine);
        for (auto it = m_results.inputs.rbegin(); it != m_results.inputs.rend(); ++it)
            lines.insert(lines.begin() + kProjectPathLine,
                         std::string(report::kProjectPathPrefix) + report::visibleText(it->path));
    }
    if (m_grouping) {
        // The subtotals go between the file table and the summary.
        const auto summaryAt = std::find(lines.rbegin(), lines.rend(), report::kSummaryHeading).base() - 1;
        report::Lines section = report::subtotalTextLines(report::subtotals(m_results, *m_grouping));
        section.emplace_back();
        lines.insert(summaryAt, section.begin(), section.end());
    }
    return lines;
}

// Made straight from the results, in the output's own JSON type: a run of
// hundreds of thousands of files writes one such object after the other.
json::Value Pipeline::projectJson(const report::FileEntry &f) const
{
    // Called only when grouping by project (fileJson checks); a file in no project becomes JSON
    // null.
    std::string project = m_grouping->projectOf(f.input, f.relativePath);
    return project.empty() ? json::Value() : json::Value(std::move(project));
}

json::Value Pipeline::filesJson(bool breakdown) const
{
    return json::Value::generated([this, breakdown](const auto &add) {
        for (const report::FileEntry &f : m_results.files)
            add(fileJson(f, breakdown));
    });
}

json::Value Pipeline::fileJson(const report::FileEntry &f, bool breakdown) const
{
    json::Object o = report::fileJson(m_results, f);
    if (m_grouping && m_grouping->by() == report::GroupBy::Project)
        o.insert_or_assign(key::project, projectJson(f));
    if (breakdown)
        o.insert_or_assign(key::breakdown,
                           report::categoriesJson(f.structure ? f.structure->categories : counting::CategoryCounts{}));
    return json::Value(std::move(o));
}

json::Object Pipeline::jsonRoot() const
{
    // The files key is added by the callers, lines() here and the review run.
    json::Object root = report::resultsJson(m_results);
    if (m_grouping)
        root.insert_or_assign(key::subtotals, report::subtotalJson(report::subtotals(m_results, *m_grouping)));
    if (m_comparison)
        root.insert_or_assign(key::comparison, report::comparisonJson(*m_comparison));
    return root;
}

std::optional<report::Subtotals> Pipeline::subtotals() const
{
    if (!m_grouping)
        return std::nullopt;
    return report::subtotals(m_results, *m_grouping);
}

report::Lines Pipeline::lines(Format format, std::string_view eol) const
{
    switch (format) {
    case Format::Text:
        return textLines(eol);
    case Format::Csv:
        // For CSV and Markdown a comparison wins over subtotals, which win over the plain table;
        // JSON holds both through jsonRoot().
        if (m_comparison)
            return report::comparisonCsvLines(*m_comparison, m_results.inputs.size() > 1);
        if (m_grouping)
            return report::subtotalCsvLines(report::subtotals(m_results, *m_grouping));
        return report::csvLines(m_results);
    case Format::Json: {
        json::Object root = jsonRoot();
        root.insert_or_assign(key::files, filesJson(false));
        return report::jsonText(json::Value(std::move(root)));
    }
    case Format::Markdown:
        if (m_comparison)
            return report::comparisonMarkdownLines(*m_comparison);
        if (m_grouping) {
            report::Lines lines = report::markdownLines(m_results);
            lines.emplace_back();
            report::append(lines, report::subtotalMarkdownLines(report::subtotals(m_results, *m_grouping)));
            return lines;
        }
        return report::markdownLines(m_results);
    }
    // Reached only for a value outside the enum; gives no lines.
    return {};
}

} // namespace cli
