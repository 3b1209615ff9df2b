#include "counting/Summary.h"

namespace counting {

QStringList ResultRow::cells() const
{
    if (separator)
        return {QString(), QString(), QString(), QString()};
    return {name, QString::number(code), QString::number(comment), QString::number(total)};
}

ResultRow countRow(const QString &fileName, const LineCounts &counts)
{
    ResultRow row;
    row.name = fileName;
    row.code = counts.code;
    row.comment = counts.comment;
    row.total = counts.total();
    return row;
}

ResultRow errorRow(const QString &fileName)
{
    ResultRow row;
    row.name = fileName + kErrorSuffix;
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
    row.total = totals.lines;
    return row;
}

QString completedSummary(qint64 filesProcessed, const RunTotals &totals, const QString &eol)
{
    return QStringList{
        QStringLiteral("Analysis Complete!"),
        QStringLiteral("Files Processed: ") + QString::number(filesProcessed),
        QStringLiteral("Total Code Lines: ") + QString::number(totals.code),
        QStringLiteral("Total Comment Lines: ") + QString::number(totals.comment),
        QStringLiteral("Total Lines: ") + QString::number(totals.lines),
    }.join(eol);
}

QString folderErrorSummary(const QString &folder, const QString &reason)
{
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
