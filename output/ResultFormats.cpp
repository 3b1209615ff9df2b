#include "output/ResultFormats.h"

#include "output/QtText.h"

#include "output/Tables.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace report {

std::vector<counting::ResultRow> tableRows(const RunResults &results)
{
    std::vector<counting::ResultRow> rows;
    if (results.filesProcessed == 0)
        return rows;
    rows.reserve(results.files.size() + 2);
    const bool several = results.inputs.size() > 1;
    for (const FileEntry &f : results.files) {
        const QString name = qtext(several ? displayPath(results, f) : f.name);
        rows.push_back(f.error ? counting::errorRow(name) : counting::countRow(name, f.counts));
    }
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
    // A spreadsheet runs a cell that starts with one of these as a formula;
    // a leading apostrophe makes it text again.
    const bool formula = !field.isEmpty()
        && (field[0] == u'=' || field[0] == u'+' || field[0] == u'-' || field[0] == u'@' || field[0] == u'\t'
            || field[0] == u'\r');
    if (!formula && !field.contains(u',') && !field.contains(u'"') && !field.contains(u'\r')
        && !field.contains(u'\n'))
        return field;
    QString quoted = formula ? u'\'' + field : field;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QStringList csvLines(const RunResults &results)
{
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(results.files.size()) + 2);
    const bool several = results.inputs.size() > 1;
    lines << QStringLiteral("File Name,Relative Path,Code Lines,Comment Lines,Total Lines,Error")
                 + (several ? QStringLiteral(",Folder") : QString());
    auto line = [&](const QString &name, const QString &path, qint64 code, qint64 comment, qint64 total,
                    const QString &error, const QString &folder) {
        QStringList fields{csvField(name),           csvField(path),          QString::number(code),
                           QString::number(comment), QString::number(total), csvField(error)};
        if (several)
            fields << csvField(folder);
        return fields.join(u',');
    };
    for (const FileEntry &f : results.files)
        lines << line(qtext(f.name), qtext(f.relativePath), f.counts.code, f.counts.comment, f.counts.total(),
                      qtext(f.reason), qtext(results.inputs.at(static_cast<std::size_t>(f.input)).path));
    lines << line(counting::kTotalLabel, QString(), results.totals.code, results.totals.comment, results.totals.lines,
                  QString(), QString());
    return lines;
}

QJsonObject fileJson(const RunResults &results, const FileEntry &f)
{
    QJsonObject o{
        {QStringLiteral("name"), qtext(f.name)},
        {QStringLiteral("relativePath"), qtext(f.relativePath)},
        {QStringLiteral("folder"), qtext(results.inputs.at(static_cast<std::size_t>(f.input)).path)},
        {QStringLiteral("code"), qint64(f.counts.code)},
        {QStringLiteral("comment"), qint64(f.counts.comment)},
        {QStringLiteral("total"), qint64(f.counts.total())},
        {QStringLiteral("error"), f.error},
    };
    if (f.error)
        o.insert(QStringLiteral("reason"), qtext(f.reason));
    return o;
}

QJsonObject resultsJson(const RunResults &results, bool withFiles)
{
    QJsonArray files;
    if (withFiles) {
        for (const FileEntry &f : results.files)
            files.append(fileJson(results, f));
    }
    QJsonArray folders;
    for (const RunInput &input : results.inputs)
        folders.append(qtext(input.path));
    return QJsonObject{
        {QStringLiteral("formatVersion"), kJsonFormatVersion},
        {QStringLiteral("folder"), qtext(results.folder)},
        {QStringLiteral("folders"), folders},
        {QStringLiteral("files"), files},
        {QStringLiteral("totals"),
         QJsonObject{{QStringLiteral("code"), qint64(results.totals.code)},
                     {QStringLiteral("comment"), qint64(results.totals.comment)},
                     {QStringLiteral("total"), qint64(results.totals.lines)}}},
        {QStringLiteral("filesProcessed"), qint64(results.filesProcessed)},
    };
}

QStringList markdownLines(const RunResults &results)
{
    if (results.filesProcessed == 0)
        return {counting::kNoFilesSummary};
    std::vector<QStringList> rows;
    rows.reserve(results.files.size() + 1);
    for (const FileEntry &f : results.files) {
        const QString name = qtext(displayPath(results, f)) + (f.error ? counting::kErrorSuffix : QString());
        rows.push_back({markdownText(name), QString::number(f.counts.code), QString::number(f.counts.comment),
                        QString::number(f.counts.total())});
    }
    rows.push_back({markdownBold(counting::kTotalLabel), markdownBold(QString::number(results.totals.code)),
                    markdownBold(QString::number(results.totals.comment)),
                    markdownBold(QString::number(results.totals.lines))});
    QStringList lines = markdownTable({QStringLiteral("File"), QStringLiteral("Code Lines"),
                                       QStringLiteral("Comment Lines"), QStringLiteral("Total Lines")},
                                      {false, true, true, true}, rows);
    lines << QString() << QStringLiteral("Files processed: ") + QString::number(results.filesProcessed);
    return lines;
}

QStringList jsonText(const QJsonObject &root)
{
    // Bytes of names that are not UTF-8 are written as the escapes
    // \udc80..\udcff; U+FEFF as an escape too, since some readers drop it
    // where it stands as itself. It can stand only inside a string.
    QString text = QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
    text.replace(QChar(0xFEFF), QStringLiteral("\\ufeff"));
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

} // namespace report
