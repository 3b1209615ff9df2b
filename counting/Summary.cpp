/*
 * Builds the result table rows and the end-of-run texts for a counting run: one row per counted
 * file from its LineCounts, error rows, blank separator rows, and a total row from RunTotals. The
 * run summaries are lines joined with the caller's line ending.
 */
#include "counting/Summary.h"

namespace counting {

QStringList ResultRow::cells() const
{
    // Four empty cells keep the separator as wide as the name, code, comment and total columns.
    if (separator)
        return {QString(), QString(), QString(), QString()};
    return {name, QString::number(code), QString::number(comment), QString::number(total)};
}

ResultRow countRow(const QString &fileName, const LineCounts &counts, const QString &relativePath)
{
    ResultRow row;
    row.name = fileName;
    row.relativePath = relativePath;
    row.code = counts.code;
    row.comment = counts.comment;
    // The total takes only code and comment lines; blank and structural lines stay out.
    row.total = counts.total();
    return row;
}

ResultRow errorRow(const QString &fileName, const QString &relativePath)
{
    ResultRow row;
    // An error row keeps zero counts, and only its name carries the suffix.
    row.name = fileName + kErrorSuffix;
    row.relativePath = relativePath;
    row.error = true;
    return row;
}

ResultRow separatorRow()
{
    ResultRow row;
    row.separator = true;
    return row;
}

ResultRow totalRow(const RunTotals &totals)
{
    ResultRow row;
    row.name = kTotalLabel;
    row.code = totals.code;
    row.comment = totals.comment;
    // In the total row, the total column shows totals.lines rather than a sum worked out here.
    row.total = totals.lines;
    return row;
}

namespace {
QString runSummary(const QString &heading, qint64 filesProcessed, const RunTotals &totals, const QString &eol)
{
    // Five lines, the heading and then four counts, joined by eol with no trailing line ending.
    return QStringList{
        heading,
        QStringLiteral("Files Processed: ") + QString::number(filesProcessed),
        QStringLiteral("Total Code Lines: ") + QString::number(totals.code),
        QStringLiteral("Total Comment Lines: ") + QString::number(totals.comment),
        QStringLiteral("Total Lines: ") + QString::number(totals.lines),
    }.join(eol);
}
} // namespace

QString completedSummary(qint64 filesProcessed, const RunTotals &totals, const QString &eol)
{
    return runSummary(QStringLiteral("Analysis Complete!"), filesProcessed, totals, eol);
}

QString stoppedSummary(qint64 filesProcessed, const RunTotals &totals, const QString &eol)
{
    return runSummary(QStringLiteral("Analysis Stopped"), filesProcessed, totals, eol);
}

QString folderErrorSummary(const QString &folder, const QString &reason)
{
    // A single arg call fills %1 and %2 in one pass, so a '%' inside the folder name is not
    // replaced by the reason.
    return QStringLiteral("Analysis stopped: the folder \"%1\" could not be read (%2).").arg(folder, reason);
}

QString folderErrorMessage(const QString &folder, const QString &reason, const QString &eol)
{
    return QStringList{
        QStringLiteral("The analysis stopped because a folder could not be read:"),
        folder,
        reason,
    }.join(eol);
}

} // namespace counting
