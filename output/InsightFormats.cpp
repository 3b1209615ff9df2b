#include "output/InsightFormats.h"
#include "output/QtText.h"

#include "output/Summary.h"
#include "output/ReportLayout.h"
#include "output/ResultFormats.h"
#include "output/Tables.h"
#include <QJsonArray>
#include <algorithm>

namespace report {

using counting::Category;
using counting::CategoryCounts;
using counting::kCategoryCount;

namespace {

QString dashes(const QString &line) { return RepeatChar(QStringLiteral("-"), characterCount(line)); }

// The rows under their headings in aligned columns, with a rule under the
// headings as long as the heading line.
QStringList ruledTable(const QStringList &headings, const std::vector<QStringList> &rows)
{
    QStringList table = alignedTable(headings, rows);
    table[1] = dashes(table.constFirst());
    return table;
}

QStringList categoryCells(const CategoryCounts &c)
{
    QStringList cells;
    for (int i = 0; i < kCategoryCount; ++i)
        cells << QString::number(c.lines(Category(i)));
    return cells;
}

std::size_t shown(std::size_t count, std::size_t top) { return top == 0 ? count : std::min(count, top); }

} // namespace

namespace {

QStringList subtotalHeadings(GroupBy by)
{
    QStringList headings{qtext(groupHeading(by))};
    for (int i = 0; i < kCategoryCount; ++i)
        headings << report::qtext(counting::categoryTitle(Category(i)));
    headings << QStringLiteral("Total Lines");
    return headings;
}

QStringList groupCategoryCells(const QString &name, const CategoryCounts &c)
{
    return QStringList{name} + categoryCells(c) + QStringList{QString::number(c.codeSum() + c.commentSum())};
}

QString categoryFields(const CategoryCounts &c)
{
    QString out;
    for (int i = 0; i < kCategoryCount; ++i)
        out += QStringLiteral(",%1,%2").arg(c.code[std::size_t(i)]).arg(c.comment[std::size_t(i)]);
    return out;
}

QString categoryCsvHeader()
{
    QString header;
    for (int i = 0; i < kCategoryCount; ++i) {
        const QString title = report::qtext(counting::categoryTitle(Category(i)));
        header += u',' + csvField(title + QStringLiteral(" Code")) + u',' + csvField(title + QStringLiteral(" Comment"));
    }
    return header;
}

} // namespace

QString memberCountText(std::size_t shown, std::size_t all, qint64 unlisted)
{
    const QString noun = all == 1 ? QStringLiteral("member") : QStringLiteral("members");
    QString text = shown == all ? QStringLiteral("%1 %2").arg(all).arg(noun)
                                : QStringLiteral("%1 of %2 %3").arg(shown).arg(all).arg(noun);
    if (unlisted > 0)
        text += QStringLiteral("; %1 more not listed (a file lists at most %2)").arg(unlisted).arg(counting::kMaxListedMembers);
    return text;
}

QString percentText(qint64 part, qint64 whole)
{
    const double share = whole > 0 ? 100.0 * double(part) / double(whole) : 0.0;
    return QString::number(share, 'f', 1) + u'%';
}

QStringList breakdownTextLines(const RunResults &results)
{
    std::vector<QStringList> rows;
    QStringList header{QStringLiteral("File Name")};
    for (int i = 0; i < kCategoryCount; ++i)
        header << report::qtext(counting::categoryTitle(Category(i)));
    header << QStringLiteral("Total Lines");
    // Rows are named as in the report above: by file name, or with several
    // folders by folder label and path.
    const bool several = results.inputs.size() > 1;
    for (const FileEntry &f : results.files) {
        const CategoryCounts c = f.structure ? f.structure->categories : CategoryCounts{};
        rows.push_back(QStringList{counting::visibleText(qtext(several ? displayPath(results, f) : f.name))} + categoryCells(c)
                       + QStringList{QString::number(f.counts.total())});
    }
    const CategoryCounts total = categoryTotals(results);
    const qint64 all = total.codeSum() + total.commentSum();
    rows.push_back(QStringList{counting::kTotalLabel} + categoryCells(total) + QStringList{QString::number(all)});
    QStringList share{QStringLiteral("SHARE")};
    for (int i = 0; i < kCategoryCount; ++i)
        share << percentText(total.lines(Category(i)), all);
    share << percentText(all, all);
    rows.push_back(share);

    QStringList table = ruledTable(header, rows);
    table.insert(table.size() - 2, table.at(1));
    return QStringList{QString(), QStringLiteral("LINES BY CATEGORY"), QStringLiteral("-----------------")} + table;
}

QStringList memberTextLines(const RunResults &results, const std::vector<MemberEntry> &members, std::size_t top)
{
    std::vector<QStringList> rows;
    const std::size_t n = shown(members.size(), top);
    for (std::size_t i = 0; i < n; ++i) {
        const counting::Member &m = *members[i].member;
        // Names from files and file names are shown with their control
        // characters made visible, as in the report, so none can break a line.
        rows.push_back({counting::visibleText(report::qtext(members[i].owner())), counting::visibleText(report::qtext(members[i].name())),
                        report::qtext(counting::memberKindName(m.kind)), QString::number(m.code),
                        QString::number(m.comment), QString::number(m.complexity), QString::number(m.firstLine),
                        counting::visibleText(qtext(displayPath(results, *members[i].file)))});
    }
    QStringList table = ruledTable({QStringLiteral("Owner"), QStringLiteral("Member"), QStringLiteral("Kind"),
                                    QStringLiteral("Code Lines"), QStringLiteral("Comment Lines"), QStringLiteral("Complexity"),
                                    QStringLiteral("Line"), QStringLiteral("File")},
                                   rows);
    table << QString() << memberCountText(n, members.size(), unlistedMembers(results));
    return table;
}

QStringList breakdownMarkdownLines(const RunResults &results)
{
    QStringList headings{QStringLiteral("File")};
    std::vector<bool> right{false};
    for (int i = 0; i < kCategoryCount; ++i) {
        headings << report::qtext(counting::categoryTitle(Category(i)));
        right.push_back(true);
    }
    headings << QStringLiteral("Total Lines");
    right.push_back(true);
    std::vector<QStringList> rows;
    rows.reserve(results.files.size() + 2);
    for (const FileEntry &f : results.files) {
        const CategoryCounts c = f.structure ? f.structure->categories : CategoryCounts{};
        rows.push_back(QStringList{markdownText(qtext(displayPath(results, f)))} + categoryCells(c)
                       + QStringList{QString::number(f.counts.total())});
    }
    const CategoryCounts total = categoryTotals(results);
    const qint64 all = total.codeSum() + total.commentSum();
    QStringList totalRow{markdownBold(counting::kTotalLabel)};
    QStringList share{markdownBold(QStringLiteral("Share"))};
    for (int i = 0; i < kCategoryCount; ++i) {
        totalRow << markdownBold(QString::number(total.lines(Category(i))));
        share << percentText(total.lines(Category(i)), all);
    }
    totalRow << markdownBold(QString::number(all));
    share << percentText(all, all);
    rows.push_back(totalRow);
    rows.push_back(share);
    return QStringList{QString(), QStringLiteral("Lines by category:"), QString()} + markdownTable(headings, right, rows);
}

QStringList memberMarkdownLines(const RunResults &results, const std::vector<MemberEntry> &members, std::size_t top)
{
    const std::size_t n = shown(members.size(), top);
    std::vector<QStringList> rows;
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const counting::Member &m = *members[i].member;
        rows.push_back({markdownText(report::qtext(members[i].owner())), markdownText(report::qtext(members[i].name())),
                        report::qtext(counting::memberKindName(m.kind)), QString::number(m.code), QString::number(m.comment),
                        QString::number(m.complexity), QString::number(m.firstLine),
                        markdownText(qtext(displayPath(results, *members[i].file)))});
    }
    QStringList lines = markdownTable({QStringLiteral("Owner"), QStringLiteral("Member"), QStringLiteral("Kind"),
                                       QStringLiteral("Code Lines"), QStringLiteral("Comment Lines"),
                                       QStringLiteral("Complexity"), QStringLiteral("Line"), QStringLiteral("File")},
                                      {false, false, false, true, true, true, true, false}, rows);
    lines << QString() << memberCountText(n, members.size(), unlistedMembers(results));
    return lines;
}

QStringList subtotalBreakdownTextLines(const Subtotals &s)
{
    std::vector<QStringList> rows;
    for (const Group &g : s.groups) {
        const QString name = counting::visibleText(qtext(g.name));
        rows.push_back(groupCategoryCells(g.kind == Group::Kind::Folder ? QStringLiteral("  ") + name : name, g.categories));
    }
    rows.push_back(groupCategoryCells(counting::kTotalLabel, s.categories));
    QStringList table = ruledTable(subtotalHeadings(s.by), rows);
    table.insert(table.size() - 1, table.at(1));
    const QString heading = QStringLiteral("LINES BY CATEGORY AND ") + qtext(groupHeading(s.by)).toUpper();
    return QStringList{QString(), heading, QString(heading.size(), u'-')} + table;
}

QStringList subtotalBreakdownMarkdownLines(const Subtotals &s)
{
    std::vector<QStringList> rows;
    for (const Group &g : s.groups)
        rows.push_back(groupCategoryCells(markdownText(qtext(g.name)), g.categories));
    QStringList total = groupCategoryCells(counting::kTotalLabel, s.categories);
    for (QString &cell : total)
        cell = markdownBold(cell);
    rows.push_back(total);
    std::vector<bool> right(std::size_t(kCategoryCount) + 2, true);
    right[0] = false;
    return QStringList{QString(), QStringLiteral("Lines by category and %1:").arg(qtext(groupHeading(s.by)).toLower()), QString()}
        + markdownTable(subtotalHeadings(s.by), right, rows);
}

QStringList withSubtotalBreakdownCsv(const Subtotals &s, QStringList subtotalCsv)
{
    // Row 0 is the header, then one row per group, then TOTAL.
    if (subtotalCsv.size() != qsizetype(s.groups.size()) + 2)
        return subtotalCsv;
    subtotalCsv[0] += categoryCsvHeader();
    for (std::size_t i = 0; i < s.groups.size(); ++i)
        subtotalCsv[qsizetype(i + 1)] += categoryFields(s.groups[i].categories);
    subtotalCsv.last() += categoryFields(s.categories);
    return subtotalCsv;
}

void addSubtotalBreakdownJson(const Subtotals &s, QJsonObject &root)
{
    QJsonObject subtotals = root.value(QStringLiteral("subtotals")).toObject();
    QJsonArray groups = subtotals.value(QStringLiteral("groups")).toArray();
    for (qsizetype i = 0; i < groups.size() && std::size_t(i) < s.groups.size(); ++i) {
        QJsonObject o = groups.at(i).toObject();
        o.insert(QStringLiteral("breakdown"), categoriesJson(s.groups[std::size_t(i)].categories));
        groups.replace(i, o);
    }
    subtotals.insert(QStringLiteral("groups"), groups);
    subtotals.insert(QStringLiteral("breakdown"), categoriesJson(s.categories));
    root.insert(QStringLiteral("subtotals"), subtotals);
}

QStringList withBreakdownCsv(const RunResults &results, QStringList classicCsv)
{
    if (classicCsv.isEmpty())
        return classicCsv;
    classicCsv[0] += categoryCsvHeader();
    // Row 0 is the header, then one row per file, then TOTAL.
    for (std::size_t i = 0; i < results.files.size() && qsizetype(i + 1) < classicCsv.size(); ++i) {
        const FileEntry &f = results.files[i];
        classicCsv[qsizetype(i + 1)] += categoryFields(f.structure ? f.structure->categories : CategoryCounts{});
    }
    classicCsv.last() += categoryFields(categoryTotals(results));
    return classicCsv;
}

QStringList memberCsvLines(const RunResults &results, const std::vector<MemberEntry> &members, std::size_t top)
{
    // With several folders a last field names the member's, as in the
    // files' CSV.
    const bool several = results.inputs.size() > 1;
    QStringList lines{QStringLiteral("Owner,Member,Kind,Code Lines,Comment Lines,Complexity,Line,File")
                      + (several ? QStringLiteral(",Folder") : QString())};
    const std::size_t n = shown(members.size(), top);
    for (std::size_t i = 0; i < n; ++i) {
        const counting::Member &m = *members[i].member;
        QStringList fields{csvField(report::qtext(members[i].owner())),
                           csvField(report::qtext(members[i].name())),
                           csvField(report::qtext(counting::memberKindName(m.kind))),
                           QString::number(m.code),
                           QString::number(m.comment),
                           QString::number(m.complexity),
                           QString::number(m.firstLine),
                           csvField(qtext(members[i].file->relativePath))};
        if (several)
            fields << csvField(qtext(results.inputs.at(std::size_t(members[i].file->input)).path));
        lines << fields.join(u',');
    }
    return lines;
}

QJsonObject categoriesJson(const CategoryCounts &c)
{
    QJsonObject o;
    for (int i = 0; i < kCategoryCount; ++i) {
        o.insert(report::qtext(counting::categoryKey(Category(i))),
                 QJsonObject{{QStringLiteral("code"), qint64(c.code[std::size_t(i)])},
                             {QStringLiteral("comment"), qint64(c.comment[std::size_t(i)])}});
    }
    return o;
}

void addBreakdownJson(const RunResults &results, QJsonObject &root)
{
    QJsonArray files = root.value(QStringLiteral("files")).toArray();
    for (qsizetype i = 0; i < files.size() && std::size_t(i) < results.files.size(); ++i) {
        const FileEntry &f = results.files[std::size_t(i)];
        QJsonObject o = files.at(i).toObject();
        o.insert(QStringLiteral("breakdown"), categoriesJson(f.structure ? f.structure->categories : CategoryCounts{}));
        files.replace(i, o);
    }
    root.insert(QStringLiteral("files"), files);
    QJsonObject totals = root.value(QStringLiteral("totals")).toObject();
    totals.insert(QStringLiteral("breakdown"), categoriesJson(categoryTotals(results)));
    root.insert(QStringLiteral("totals"), totals);
}

void addMembersJson(const RunResults &results, const std::vector<MemberEntry> &members, std::size_t top,
                    QJsonObject &root)
{
    QJsonArray list;
    const std::size_t n = shown(members.size(), top);
    for (std::size_t i = 0; i < n; ++i) {
        const counting::Member &m = *members[i].member;
        list.append(QJsonObject{
            {QStringLiteral("owner"), report::qtext(members[i].owner())},
            {QStringLiteral("name"), report::qtext(members[i].name())},
            {QStringLiteral("kind"), report::qtext(counting::memberKindName(m.kind))},
            {QStringLiteral("code"), qint64(m.code)},
            {QStringLiteral("comment"), qint64(m.comment)},
            {QStringLiteral("complexity"), m.complexity},
            {QStringLiteral("line"), qint64(m.firstLine)},
            {QStringLiteral("relativePath"), qtext(members[i].file->relativePath)},
            {QStringLiteral("folder"), qtext(results.inputs.at(std::size_t(members[i].file->input)).path)},
        });
    }
    root.insert(QStringLiteral("members"), list);
    root.insert(QStringLiteral("memberCount"), qint64(members.size()));
    if (const qint64 unlisted = unlistedMembers(results); unlisted > 0)
        root.insert(QStringLiteral("unlistedMembers"), unlisted);
}

} // namespace report
