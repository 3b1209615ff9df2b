#include "cli/Pipeline.h"

#include "core/run/ParallelCount.h"
#include "core/xojo/ProjectManifest.h"
#include "core/walk/ProjectScanner.h"
#include "output/InsightFormats.h"
#include "output/QtText.h"
#include "output/ReportLayout.h"

#include <QDateTime>
#include <QJsonArray>

#include <filesystem>
#include <unordered_set>

namespace fs = std::filesystem;

namespace cli {

namespace {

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
    fs::path absolute = fs::absolute(given, ec).lexically_normal();
    if (ec)
        return given;
    if (absolute.has_relative_path() && !absolute.has_filename())
        absolute = absolute.parent_path();
    return absolute;
}

} // namespace

bool Pipeline::prepare(QString &error)
{
    if (!m_options.compare)
        return true;
    QString why;
    m_earlier = report::readEarlierRun(*m_options.compare, &why);
    if (!m_earlier) {
        error = QStringLiteral("cannot compare with '%1': %2").arg(*m_options.compare, why);
        return false;
    }
    return true;
}

bool Pipeline::run(const std::vector<std::string> &inputs, const ShowProgress &progress, QString &error,
                   std::optional<counting::StructureDetail> structure)
{
    const counting::Exclusions &exclusions = m_options.exclusions;
    // Every file and folder counts once per run, however the inputs
    // overlap: folders by the walks' shared memory, single files by their
    // identity.
    counting::WalkMemory walks;
    std::unordered_set<counting::FolderId, counting::FolderIdHash> singleFiles;
    fs::path walkRoot;
    QString walkLabel;
    walks.repeated = [&](const std::string &relative) {
        const QString where = relative.empty() ? walkLabel : walkLabel + u'/' + counting::nameFromBytes(relative);
        m_warnings << QStringLiteral("'%1' is counted once: an earlier input holds it already").arg(where);
    };
    const auto leaveOut = [&](const std::string &relative, bool folder) {
        if (!exclusions.isEmpty() && exclusions.excludes(relative, folder))
            return true;
        if (folder || singleFiles.empty())
            return false;
        counting::FolderId id;
        if (!counting::identityOfPath(walkRoot / counting::pathFromName(relative), id) || !singleFiles.contains(id))
            return false;
        m_warnings << QStringLiteral("'%1/%2' is counted once: it was given as an input of its own before")
                          .arg(walkLabel, counting::nameFromBytes(relative));
        return true;
    };

    std::vector<counting::ProjectFile> files;
    std::vector<std::size_t> starts;
    std::vector<report::RunInput> runInputs;
    // Files are counted while the walks are still finding more; the
    // outcomes come back in the order they were found.
    std::optional<counting::OrderedCounter> counter;
    // Manifests also say which module or class each file lies in, which
    // names the owners of its members.
    counter.emplace(0, counting::CountDetail{structure, m_options.by == report::GroupBy::Project || structure});
    const auto count = [&counter](const counting::ProjectFile &file) { counter->add(file); };
    if (progress)
        progress(QStringLiteral("Finding project files..."));
    for (const std::string &given : inputs) {
        std::error_code ec;
        const fs::path absolute = meantPath(fs::path(given), ec);
        const std::string path = counting::nameOfPath(absolute);
        const QString shown = report::qtext(path);
        starts.push_back(files.size());
        report::RunInput input{path, labelOf(given), false};
        if (fs::is_directory(absolute, ec)) {
            walkRoot = absolute;
            walkLabel = report::qtext(input.label);
            ++walks.walk;
            counting::ScanResult scan = counting::findProjectFiles(absolute, nullptr, leaveOut, count, &walks);
            if (scan.status == counting::ScanResult::Status::FolderError) {
                error = QStringLiteral("cannot list the folder '%1': %2")
                            .arg(counting::nameFromBytes(scan.failedFolder), QString::fromStdString(scan.reason));
                return false;
            }
            if (files.empty())
                files = std::move(scan.files);
            else
                std::move(scan.files.begin(), scan.files.end(), std::back_inserter(files));
        } else if (fs::exists(absolute, ec)) {
            const std::string name = counting::nameOfPath(absolute.filename());
            if (!counting::isProjectFileName(name)) {
                error = QStringLiteral("'%1' is not a folder or a Xojo project file").arg(shown);
                return false;
            }
            input.singleFile = true;
            counting::FolderId id;
            counting::FolderId folderId;
            const bool known = counting::identityOfPath(absolute, id);
            if (known && !singleFiles.insert(id).second) {
                m_warnings << QStringLiteral("'%1' is counted once: it was given before").arg(report::qtext(input.label));
            } else if (known && counting::identityOfPath(absolute.parent_path(), folderId)
                       && walks.walked.contains(folderId)) {
                m_warnings << QStringLiteral("'%1' is counted once: an earlier input holds it already")
                                  .arg(report::qtext(input.label));
            } else {
                files.push_back({absolute.native(), name, name, std::string(), false, {}});
                count(files.back());
            }
        } else {
            error = QStringLiteral("'%1' is not a folder that exists").arg(shown);
            return false;
        }
        m_roots.push_back(absolute);
        runInputs.push_back(std::move(input));
    }
    starts.push_back(files.size());

    const std::size_t total = files.size();
    std::vector<counting::FileOutcome> outcomes = counting::takeOutcomes(*counter, [&](std::size_t done) {
        if (progress)
            progress(QStringLiteral("Counting: %1 of %2 files").arg(done).arg(total));
    });
    counter.reset(); // its copy of the list goes before the results are made

    // The results take the files' names over from the list.
    const std::span<counting::ProjectFile> allFiles(files);
    const std::span<const counting::FileOutcome> allOutcomes(outcomes);
    std::vector<report::ManifestMet> manifestsMet;
    for (std::size_t i = 0; i < runInputs.size(); ++i) {
        const std::size_t from = starts[i];
        const std::size_t count = starts[i + 1] - from;
        for (std::size_t f = from; f < from + count; ++f) {
            if (outcomes[f].manifest) // they name the owners of the members
                manifestsMet.push_back({static_cast<int>(i), files[f].relativePath, outcomes[f].manifest});
        }
        if (m_options.by == report::GroupBy::Project)
            takeManifests(allFiles.subspan(from, count), allOutcomes.subspan(from, count), static_cast<int>(i));
        report::appendInput(m_results, runInputs[i], allFiles.subspan(from, count), allOutcomes.subspan(from, count));
    }
    report::qualifyOwners(m_results, manifestsMet);
    if (m_options.by)
        m_grouping.emplace(*m_options.by, m_results.inputs, m_manifests);
    if (m_earlier) {
        m_comparison = report::compareRuns(*m_earlier, m_results, m_grouping ? &*m_grouping : nullptr);
        m_comparison->earlierPath = counting::nativeBytes(*m_options.compare).toStdString();
    }
    return true;
}

fs::path Pipeline::pathOf(const report::FileEntry &file) const
{
    const auto input = static_cast<std::size_t>(file.input);
    if (m_results.inputs.at(input).singleFile)
        return m_roots.at(input);
    return m_roots.at(input) / counting::pathFromName(file.relativePath);
}

void Pipeline::takeManifests(std::span<const counting::ProjectFile> files,
                             std::span<const counting::FileOutcome> outcomes, int input)
{
    for (std::size_t i = 0; i < files.size() && i < outcomes.size(); ++i) {
        const counting::FileOutcome &out = outcomes[i];
        if (!out.manifest)
            continue; // not a manifest, or its row says it could not be read
        const counting::ProjectFile &f = files[i];
        if (out.manifest->longLine)
            m_warnings << QStringLiteral("'%1' has a line too long to read as part of the project's list of files")
                              .arg(counting::nameFromBytes(f.relativePath));
        report::ProjectManifestEntry manifest;
        manifest.input = input;
        manifest.relativePath = f.relativePath;
        for (const std::string &member : out.manifest->members) {
            std::string resolved = counting::resolveMember(f.relativePath, member);
            if (!resolved.empty())
                manifest.members.push_back(std::move(resolved));
        }
        m_manifests.push_back(std::move(manifest));
    }
}

QStringList Pipeline::textLines(const QString &eol) const
{
    const QString generated = report::generatedText(QDateTime::currentDateTime());
    if (m_comparison) {
        report::ComparisonHeading heading;
        heading.generated = generated;
        for (const report::RunInput &input : m_results.inputs)
            heading.projectPaths << report::qtext(input.path);
        return report::comparisonTextLines(*m_comparison, heading);
    }
    report::ReportInput input;
    input.rows = report::tableRows(m_results);
    input.summary = report::summaryText(m_results, eol);
    input.projectFolder = m_roots.front();
    input.generated = generated;
    input.lineTerminator = eol;
    QStringList lines = *report::reportLines(input);
    // Line 4 names the folder; several inputs get one such line each.
    constexpr qsizetype kProjectPathLine = 3;
    if (m_results.inputs.size() > 1 && lines.size() > kProjectPathLine
        && lines.at(kProjectPathLine).startsWith(report::kProjectPathPrefix)) {
        lines.removeAt(kProjectPathLine);
        for (auto it = m_results.inputs.rbegin(); it != m_results.inputs.rend(); ++it)
            lines.insert(kProjectPathLine, report::kProjectPathPrefix + counting::visibleText(report::qtext(it->path)));
    }
    if (m_grouping) {
        // The subtotals go between the file table and the summary.
        const qsizetype summaryAt = lines.lastIndexOf(report::kSummaryHeading);
        QStringList section = report::subtotalTextLines(report::subtotals(m_results, *m_grouping));
        section << QString();
        for (qsizetype i = 0; i < section.size(); ++i)
            lines.insert(summaryAt + i, section.at(i));
    }
    return lines;
}

QJsonObject Pipeline::withProjects(QJsonObject root) const
{
    if (!m_grouping || m_grouping->by() != report::GroupBy::Project)
        return root;
    QJsonArray files = root.value(QStringLiteral("files")).toArray();
    for (qsizetype i = 0; i < files.size() && i < static_cast<qsizetype>(m_results.files.size()); ++i) {
        const report::FileEntry &f = m_results.files[static_cast<std::size_t>(i)];
        const std::string project = m_grouping->projectOf(f.input, f.relativePath);
        QJsonObject o = files.at(i).toObject();
        o.insert(QStringLiteral("project"),
                 project.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(report::qtext(project)));
        files.replace(i, o);
    }
    root.insert(QStringLiteral("files"), files);
    return root;
}

// Made straight from the results, in the output's own JSON type: a run of
// hundreds of thousands of files writes one such object after the other.
json::Value Pipeline::fileJson(const report::FileEntry &f, bool breakdown) const
{
    json::Object o{
        {"name", f.name},
        {"relativePath", f.relativePath},
        {"folder", m_results.inputs.at(static_cast<std::size_t>(f.input)).path},
        {"code", f.counts.code},
        {"comment", f.counts.comment},
        {"total", f.counts.total()},
        {"error", f.error},
    };
    if (f.error)
        o.emplace("reason", f.reason);
    if (m_grouping && m_grouping->by() == report::GroupBy::Project) {
        std::string project = m_grouping->projectOf(f.input, f.relativePath);
        o.emplace("project", project.empty() ? json::Value() : json::Value(std::move(project)));
    }
    if (breakdown) {
        const counting::CategoryCounts c = f.structure ? f.structure->categories : counting::CategoryCounts{};
        json::Object categories;
        for (int i = 0; i < counting::kCategoryCount; ++i)
            categories.emplace(std::string(counting::categoryKey(counting::Category(i))),
                               json::Object{{"code", c.code[std::size_t(i)]}, {"comment", c.comment[std::size_t(i)]}});
        o.emplace("breakdown", std::move(categories));
    }
    return json::Value(std::move(o));
}

QJsonObject Pipeline::jsonRoot(bool withFiles) const
{
    QJsonObject root = withProjects(report::resultsJson(m_results, withFiles));
    if (m_grouping)
        root.insert(QStringLiteral("subtotals"), report::subtotalJson(report::subtotals(m_results, *m_grouping)));
    if (m_comparison)
        root.insert(QStringLiteral("comparison"), report::comparisonJson(*m_comparison));
    return root;
}

std::optional<report::Subtotals> Pipeline::subtotals() const
{
    if (!m_grouping)
        return std::nullopt;
    return report::subtotals(m_results, *m_grouping);
}

QStringList Pipeline::lines(Format format, const QString &eol) const
{
    switch (format) {
    case Format::Text:
        return textLines(eol);
    case Format::Csv:
        if (m_comparison)
            return report::comparisonCsvLines(*m_comparison, m_results.inputs.size() > 1);
        if (m_grouping)
            return report::subtotalCsvLines(report::subtotals(m_results, *m_grouping));
        return report::csvLines(m_results);
    case Format::Json:
        return report::jsonText(jsonRoot());
    case Format::Markdown:
        if (m_comparison)
            return report::comparisonMarkdownLines(*m_comparison);
        if (m_grouping)
            return report::markdownLines(m_results) + QStringList{QString()}
                + report::subtotalMarkdownLines(report::subtotals(m_results, *m_grouping));
        return report::markdownLines(m_results);
    }
    return {};
}

} // namespace cli
