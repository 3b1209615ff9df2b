#include "output/Tables.h"

#include "output/Summary.h"
#include "output/ReportLayout.h"

#include <algorithm>

namespace report {

QStringList alignedTable(const QStringList &headings, const std::vector<QStringList> &rows)
{
    const qsizetype columns = headings.size();
    std::vector<qint64> widths(static_cast<std::size_t>(columns));
    for (qsizetype c = 0; c < columns; ++c)
        widths[c] = characterCount(headings.at(c));
    for (const QStringList &row : rows) {
        for (qsizetype c = 0; c < columns && c < row.size(); ++c)
            widths[c] = std::max<qint64>(widths[c], characterCount(row.at(c)));
    }
    qint64 ruleWidth = 0;
    for (qint64 &w : widths) {
        w += kColumnGap;
        ruleWidth += w;
    }
    // Each cell as PadRight lays it out, built in place: a table may have
    // a row per file.
    auto line = [&](const QStringList &cells) {
        QString text;
        text.reserve(static_cast<qsizetype>(ruleWidth));
        for (qsizetype c = 0; c < columns && c < cells.size(); ++c) {
            text += cells.at(c);
            if (c + 1 < columns)
                text.resize(text.size() + qsizetype(std::max<qint64>(1, widths[c] - characterCount(cells.at(c)))), u' ');
        }
        for (qsizetype c = cells.size(); c + 1 < columns; ++c)
            text.resize(text.size() + qsizetype(widths[c]), u' ');
        return text;
    };
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(rows.size()) + 2);
    lines << line(headings) << RepeatChar(QStringLiteral("-"), ruleWidth);
    for (const QStringList &row : rows)
        lines << line(row);
    return lines;
}

QString markdownText(const QString &text)
{
    static const QString kMarkup = QStringLiteral("\\`*_[]<>|~&!$");
    const QString shown = counting::visibleText(text);
    QString out;
    out.reserve(shown.size() + 8);
    for (const QChar c : shown) {
        if (kMarkup.contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

QString markdownBold(const QString &text)
{
    return QStringLiteral("**") + text + QStringLiteral("**");
}

QStringList markdownTable(const QStringList &headings, const std::vector<bool> &rightAligned,
                          const std::vector<QStringList> &rows)
{
    auto line = [](const QStringList &cells) { return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |"); };
    QStringList rule;
    for (qsizetype c = 0; c < headings.size(); ++c)
        rule << (c < static_cast<qsizetype>(rightAligned.size()) && rightAligned[c] ? QStringLiteral("--:")
                                                                                     : QStringLiteral(":--"));
    QStringList lines;
    lines << line(headings) << QStringLiteral("|") + rule.join(u'|') + QStringLiteral("|");
    for (const QStringList &row : rows) {
        QStringList cells = row;
        while (cells.size() < headings.size())
            cells << QString();
        lines << line(cells);
    }
    return lines;
}

QString signedNumber(qint64 value)
{
    return value > 0 ? u'+' + QString::number(value) : QString::number(value);
}

} // namespace report
