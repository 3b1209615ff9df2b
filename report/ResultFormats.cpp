/*
 * Turns per-file counting outcomes into one result set and renders it as table rows, a summary,
 * CSV and JSON. collectResults fixes filesProcessed, the entries and the totals that every other
 * function here reads. Rows, CSV and JSON all list the files in that same order.
 */
#include "report/ResultFormats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace report {

RunResults collectResults(const QString &folder, const std::vector<counting::ProjectFile> &files,
                          const std::vector<counting::FileOutcome> &outcomes)
{
    RunResults results;
    results.folder = folder;
    results.filesProcessed = static_cast<qint64>(files.size());
    // Files and outcomes are paired by index; when one list is longer, its extra items are
    // ignored.
    for (std::size_t i = 0; i < files.size() && i < outcomes.size(); ++i) {
        const counting::FileOutcome &out = outcomes[i];
        // Vanished and cancelled files still count in filesProcessed but get no entry, so
        // filesProcessed can exceed files.size().
        if (out.status == counting::FileOutcome::Status::Vanished
            || out.status == counting::FileOutcome::Status::Cancelled)
            continue;
        FileEntry entry;
        entry.name = files[i].name;
        entry.relativePath = files[i].relativePath;
        if (out.status == counting::FileOutcome::Status::Failed) {
            entry.error = true;
            entry.folder = files[i].folder;
            entry.reason = out.error;
        } else {
            entry.counts = out.counts;
            entry.structure = out.structure;
            // Only successfully counted files add to the totals; an error entry keeps the counts
            // it was built with.
            results.totals.add(out.counts);
        }
        results.files.push_back(std::move(entry));
    }
    return results;
}

std::vector<counting::ResultRow> tableRows(const RunResults &results)
{
    std::vector<counting::ResultRow> rows;
    // When no file was discovered there are no rows, not even TOTAL. When files were found but all
    // vanished, the separator and a TOTAL row still appear.
    if (results.filesProcessed == 0)
        return rows;
    rows.reserve(results.files.size() + 2);
    for (const FileEntry &f : results.files)
        rows.push_back(f.error ? counting::errorRow(f.name) : counting::countRow(f.name, f.counts));
    rows.push_back(counting::separatorRow());
    rows.push_back(counting::totalRow(results.totals));
    return rows;
}

QString summaryText(const RunResults &results, const QString &lineTerminator)
{
    if (results.filesProcessed == 0)
        return counting::kNoFilesSummary;
    return counting::completedSummary(results.filesProcessed, results.totals, lineTerminator);
}

QString csvField(const QString &field)
{
    // A plain name comes back unchanged. a,"b" holds a comma and quotes, so it becomes "a,""b"""
    // with each inner quote doubled and the whole field wrapped in quotes.
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\r') && !field.contains(u'\n'))
        return field;
    QString quoted = field;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QStringList csvLines(const RunResults &results)
{
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(results.files.size()) + 2);
    lines << QStringLiteral("File Name,Relative Path,Code Lines,Comment Lines,Total Lines,Error");
    auto line = [](const QString &name, const QString &path, qint64 code, qint64 comment, qint64 total,
                   const QString &error) {
        return QStringList{csvField(name),         csvField(path),          QString::number(code),
                           QString::number(comment), QString::number(total), csvField(error)}
            .join(u',');
    };
    for (const FileEntry &f : results.files)
        lines << line(f.name, f.relativePath, f.counts.code, f.counts.comment, f.counts.total(), f.reason);
    // The TOTAL row takes totals.lines for its total column and leaves the path and error fields
    // empty.
    lines << line(counting::kTotalLabel, QString(), results.totals.code, results.totals.comment, results.totals.lines,
                  QString());
    return lines;
}

QStringList jsonLines(const RunResults &results)
{
    return jsonText(resultsJson(results));
}

QJsonObject resultsJson(const RunResults &results)
{
    QJsonArray files;
    for (const FileEntry &f : results.files) {
        QJsonObject o{
            {QStringLiteral("name"), f.name},
            {QStringLiteral("relativePath"), f.relativePath},
            {QStringLiteral("code"), f.counts.code},
            {QStringLiteral("comment"), f.counts.comment},
            {QStringLiteral("total"), f.counts.total()},
            {QStringLiteral("error"), f.error},
        };
        // reason is written only for error entries, so a reader finds it nowhere else.
        if (f.error)
            o.insert(QStringLiteral("reason"), f.reason);
        files.append(o);
    }
    const QJsonObject root{
        {QStringLiteral("folder"), results.folder},
        {QStringLiteral("files"), files},
        {QStringLiteral("totals"),
         QJsonObject{{QStringLiteral("code"), results.totals.code},
                     {QStringLiteral("comment"), results.totals.comment},
                     {QStringLiteral("total"), results.totals.lines}}},
        {QStringLiteral("filesProcessed"), results.filesProcessed},
    };
    return root;
}

QStringList jsonText(const QJsonObject &root)
{
    QString text = QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
    // toJson ends with a newline; dropping it keeps split from giving an empty last element, so
    // the last line is the closing brace.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

} // namespace report
