#include "output/SubtotalFormats.h"

#include "output/QtText.h"

#include "output/ResultFormats.h"
#include "output/Tables.h"
#include "output/Summary.h"
#include <QJsonArray>

namespace report {

namespace {


QStringList groupCells(const QString &name, const Group &g)
{
    return {name, QString::number(g.files), QString::number(g.counts.code), QString::number(g.counts.comment),
            QString::number(g.counts.lines)};
}

QStringList headings(GroupBy by)
{
    return {qtext(groupHeading(by)), QStringLiteral("Files"), QStringLiteral("Code Lines"), QStringLiteral("Comment Lines"),
            QStringLiteral("Total Lines")};
}

Group totalGroup(const Subtotals &s)
{
    Group total;
    total.name = counting::kTotalLabel.toStdString();
    total.files = s.files;
    total.counts = s.totals;
    return total;
}

} // namespace

QStringList subtotalTextLines(const Subtotals &s)
{
    std::vector<QStringList> rows;
    for (const Group &g : s.groups) {
        const QString name = counting::visibleText(qtext(g.name));
        rows.push_back(groupCells(g.kind == Group::Kind::Folder ? QStringLiteral("  ") + name : name, g));
    }
    rows.push_back(QStringList(5, QString()));
    rows.push_back(groupCells(counting::kTotalLabel, totalGroup(s)));
    const QString heading = QStringLiteral("SUBTOTALS BY ") + qtext(groupHeading(s.by)).toUpper();
    QStringList lines{heading, QString(heading.size(), u'-')};
    lines << alignedTable(headings(s.by), rows);
    return lines;
}

QStringList subtotalCsvLines(const Subtotals &s)
{
    QStringList lines{headings(s.by).join(u',')};
    auto line = [](const QString &name, const Group &g) {
        QStringList cells = groupCells(name, g);
        cells[0] = csvField(cells[0]);
        return cells.join(u',');
    };
    for (const Group &g : s.groups)
        lines << line(qtext(g.name), g);
    lines << line(counting::kTotalLabel, totalGroup(s));
    return lines;
}

QJsonObject subtotalJson(const Subtotals &s)
{
    QJsonArray groups;
    for (const Group &g : s.groups) {
        QJsonObject o{
            {QStringLiteral("name"), qtext(g.name)},
            {QStringLiteral("kind"), qtext(groupKindName(g.kind))},
            {QStringLiteral("files"), qint64(g.files)},
            {QStringLiteral("code"), qint64(g.counts.code)},
            {QStringLiteral("comment"), qint64(g.counts.comment)},
            {QStringLiteral("total"), qint64(g.counts.lines)},
        };
        groups.append(o);
    }
    return QJsonObject{{QStringLiteral("by"), qtext(groupByName(s.by))}, {QStringLiteral("groups"), groups}};
}

QStringList subtotalMarkdownLines(const Subtotals &s)
{
    std::vector<QStringList> rows;
    for (const Group &g : s.groups)
        rows.push_back(groupCells(markdownText(qtext(g.name)), g));
    QStringList total = groupCells(counting::kTotalLabel, totalGroup(s));
    for (QString &cell : total)
        cell = markdownBold(cell);
    rows.push_back(total);
    return markdownTable(headings(s.by), {false, true, true, true, true}, rows);
}

} // namespace report
