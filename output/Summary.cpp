#include "output/Summary.h"

#include <algorithm>

namespace counting {

QStringList ResultRow::cells() const
{
    if (separator)
        return {QString(), QString(), QString(), QString()};
    return {name, QString::number(code), QString::number(comment), QString::number(total)};
}

namespace {

bool needsEscape(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e)
        || (c >= 0x2066 && c <= 0x2069) || c == 0x200e || c == 0x200f || c == 0x061c;
}

} // namespace

QString visibleText(const QString &text)
{
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return needsEscape(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (!needsEscape(c))
            out += ch;
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c <= 0xff)
            out += QStringLiteral("\\x%1").arg(unsigned(c), 2, 16, QChar(u'0'));
        else
            out += QStringLiteral("\\u{%1}").arg(unsigned(c), 4, 16, QChar(u'0'));
    }
    return out;
}

ResultRow countRow(const QString &fileName, const LineCounts &counts, const QString &relativePath)
{
    ResultRow row;
    row.name = fileName;
    row.relativePath = relativePath;
    row.code = counts.code;
    row.comment = counts.comment;
    row.total = counts.total();
    return row;
}

ResultRow errorRow(const QString &fileName, const QString &relativePath)
{
    ResultRow row;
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
    row.total = totals.lines;
    return row;
}

namespace {
QString runSummary(const QString &heading, qint64 filesProcessed, const RunTotals &totals, const QString &eol)
{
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
    return QStringLiteral("Analysis stopped: the folder \"%1\" could not be read (%2).").arg(visibleText(folder), reason);
}

QString folderErrorMessage(const QString &folder, const QString &reason, const QString &eol)
{
    return QStringList{
        QStringLiteral("The analysis stopped because a folder could not be read:"),
        visibleText(folder),
        reason,
    }.join(eol);
}

} // namespace counting
