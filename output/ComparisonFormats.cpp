#include "output/ComparisonFormats.h"
#include "output/QtText.h"

#include "core/walk/WholeFile.h"
#include "output/ReportLayout.h"
#include "output/ResultFormats.h"
#include "output/Tables.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cerrno>
#include <unordered_set>
#include <cmath>

namespace report {

namespace {

using counting::RunTotals;

// Whole numbers up to 2^53 survive a trip through a JSON double exactly.
constexpr double kLargestExact = 9007199254740992.0;

std::optional<qint64> wholeNumber(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d < 0 || d > kLargestExact || std::floor(d) != d)
        return std::nullopt;
    return static_cast<qint64>(d);
}


RunTotals difference(const RunTotals &before, const RunTotals &after)
{
    return {after.code - before.code, after.comment - before.comment, after.lines - before.lines};
}

// "6 -> 8 (+2)"; an absent side shows as "-".
QString changeText(const std::optional<RunTotals> &before, const std::optional<RunTotals> &after,
                   std::int64_t RunTotals::*field, const QString &arrow)
{
    const qint64 b = before ? qint64((*before).*field) : 0;
    const qint64 a = after ? qint64((*after).*field) : 0;
    return (before ? QString::number(b) : QStringLiteral("-")) + arrow
        + (after ? QString::number(a) : QStringLiteral("-")) + QStringLiteral(" (") + signedNumber(a - b) + u')';
}

QString countChange(qint64 before, qint64 after, const QString &arrow)
{
    return QString::number(before) + arrow + QString::number(after) + QStringLiteral(" (") + signedNumber(after - before)
        + u')';
}

QStringList threeChanges(const std::optional<RunTotals> &before, const std::optional<RunTotals> &after,
                         const QString &arrow)
{
    return {changeText(before, after, &RunTotals::code, arrow), changeText(before, after, &RunTotals::comment, arrow),
            changeText(before, after, &RunTotals::lines, arrow)};
}

QString fileCountsLine(const Comparison &c, const QString &arrow)
{
    return QString::number(c.filesBefore) + arrow + QString::number(c.filesAfter)
        + QStringLiteral(" (%1 added, %2 removed, %3 changed, %4 unchanged)")
              .arg(c.added)
              .arg(c.removed)
              .arg(c.changed)
              .arg(c.unchanged);
}

QJsonObject countsJson(const RunTotals &t)
{
    return {{QStringLiteral("code"), qint64(t.code)},
            {QStringLiteral("comment"), qint64(t.comment)},
            {QStringLiteral("total"), qint64(t.lines)}};
}

QJsonValue optionalCountsJson(const std::optional<RunTotals> &t)
{
    return t ? QJsonValue(countsJson(*t)) : QJsonValue(QJsonValue::Null);
}

QJsonObject groupSideJson(const Group &g)
{
    QJsonObject o = countsJson(g.counts);
    o.insert(QStringLiteral("files"), qint64(g.files));
    return o;
}

QStringList groupHeadings(GroupBy by)
{
    return {qtext(groupHeading(by)), QStringLiteral("Files"), QStringLiteral("Code Lines"), QStringLiteral("Comment Lines"),
            QStringLiteral("Total Lines")};
}

QStringList groupChangeCells(const QString &name, const GroupChange &g, const QString &arrow)
{
    return QStringList{name, countChange(g.before.files, g.after.files, arrow)}
        + threeChanges(g.before.counts, g.after.counts, arrow);
}

GroupChange totalChange(const Comparison &c)
{
    GroupChange t;
    t.before.name = t.after.name = counting::kTotalLabel.toStdString();
    t.before.files = c.filesBefore;
    t.after.files = c.filesAfter;
    t.before.counts = c.before;
    t.after.counts = c.after;
    return t;
}

const QString kTextArrow = QStringLiteral(" -> ");
const QString kMarkdownArrow = QStringLiteral(" → ");

} // namespace

namespace {

std::vector<QStringList> categoryChangeRows(const counting::CategoryCounts &before, const counting::CategoryCounts &after,
                                            const QString &arrow)
{
    std::vector<QStringList> rows;
    for (int i = 0; i < counting::kCategoryCount; ++i) {
        const auto c = counting::Category(i);
        const auto at = std::size_t(i);
        rows.push_back({report::qtext(counting::categoryTitle(c)), countChange(before.code[at], after.code[at], arrow),
                        countChange(before.comment[at], after.comment[at], arrow),
                        countChange(before.lines(c), after.lines(c), arrow)});
    }
    rows.push_back({counting::kTotalLabel, countChange(before.codeSum(), after.codeSum(), arrow),
                    countChange(before.commentSum(), after.commentSum(), arrow),
                    countChange(before.codeSum() + before.commentSum(), after.codeSum() + after.commentSum(), arrow)});
    return rows;
}

const QStringList kCategoryChangeHeadings{QStringLiteral("Category"), QStringLiteral("Code Lines"),
                                          QStringLiteral("Comment Lines"), QStringLiteral("Total Lines")};

} // namespace

QString statusName(FileChange::Status status)
{
    switch (status) {
    case FileChange::Status::Added:
        return QStringLiteral("added");
    case FileChange::Status::Removed:
        return QStringLiteral("removed");
    case FileChange::Status::Changed:
        return QStringLiteral("changed");
    case FileChange::Status::Unchanged:
        break;
    }
    return QStringLiteral("unchanged");
}

namespace {

// A name or path of the JSON output as the core keeps it: the exact bytes
// (a \\udcXX escape stands for a byte that is not UTF-8).
std::string exact(const QString &text)
{
    return counting::nativeBytes(text).toStdString();
}

} // namespace

std::optional<EarlierRun> parseEarlierRun(const QByteArray &json, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("it is not JSON (%1 at byte %2)").arg(parseError.errorString()).arg(parseError.offset));
    if (!doc.isObject())
        return fail(QStringLiteral("it is not the JSON output of tallywick-cli (no object at the top)"));
    const QJsonObject root = doc.object();

    const QJsonValue version = root.value(QStringLiteral("formatVersion"));
    if (!version.isUndefined()) {
        const auto v = wholeNumber(version);
        if (!v || *v < 1)
            return fail(QStringLiteral("its formatVersion is not a whole number from 1 up"));
        if (*v > kJsonFormatVersion)
            return fail(QStringLiteral("it was written in format %1 by a newer tallywick-cli; this one reads up to format %2")
                            .arg(*v)
                            .arg(kJsonFormatVersion));
    }

    EarlierRun run;
    const QJsonValue folders = root.value(QStringLiteral("folders"));
    if (folders.isArray()) {
        for (const QJsonValue &f : folders.toArray()) {
            if (!f.isString())
                return fail(QStringLiteral("its \"folders\" list holds something other than text"));
            run.folders.push_back(exact(f.toString()));
        }
    } else if (!folders.isUndefined()) {
        return fail(QStringLiteral("its \"folders\" is not a list"));
    } else if (root.value(QStringLiteral("folder")).isString()) {
        run.folders.push_back(exact(root.value(QStringLiteral("folder")).toString()));
    }

    const QJsonValue files = root.value(QStringLiteral("files"));
    if (!files.isArray())
        return fail(QStringLiteral("it is not the JSON output of tallywick-cli (no \"files\" list)"));
    const QJsonArray list = files.toArray();
    std::unordered_set<std::string> seen;
    run.files.reserve(static_cast<std::size_t>(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString where = QStringLiteral("files[%1]").arg(i);
        if (!list.at(i).isObject())
            return fail(QStringLiteral("%1 is not an object").arg(where));
        const QJsonObject o = list.at(i).toObject();
        EarlierFile f;
        const QJsonValue rel = o.value(QStringLiteral("relativePath"));
        if (!rel.isString() || rel.toString().isEmpty())
            return fail(QStringLiteral("%1 has no \"relativePath\" text").arg(where));
        f.relativePath = exact(rel.toString());
        f.name = exact(o.value(QStringLiteral("name")).toString(rel.toString().section(u'/', -1)));
        const auto code = wholeNumber(o.value(QStringLiteral("code")));
        const auto comment = wholeNumber(o.value(QStringLiteral("comment")));
        const auto total = wholeNumber(o.value(QStringLiteral("total")));
        if (!code || !comment || !total)
            return fail(QStringLiteral("%1 lacks a whole \"code\", \"comment\" or \"total\" count").arg(where));
        f.counts = {*code, *comment, *total};
        const QJsonValue folder = o.value(QStringLiteral("folder"));
        if (folder.isString() && run.folders.size() > 1) {
            const auto at = std::find(run.folders.begin(), run.folders.end(), exact(folder.toString()));
            if (at == run.folders.end())
                return fail(QStringLiteral("%1 names a folder that \"folders\" does not list").arg(where));
            f.input = static_cast<int>(at - run.folders.begin());
        }
        f.project = exact(o.value(QStringLiteral("project")).toString());
        const std::string k = comparisonKey(f.input, f.relativePath);
        if (!seen.insert(k).second)
            return fail(QStringLiteral("it lists '%1' twice").arg(rel.toString()));
        run.files.push_back(std::move(f));
    }
    const auto processed = wholeNumber(root.value(QStringLiteral("filesProcessed")));
    run.filesProcessed = processed ? *processed : static_cast<qint64>(run.files.size());
    // Lines by category, when the run was written with them: all six with
    // whole counts, or none at all.
    const QJsonObject breakdown =
        root.value(QStringLiteral("totals")).toObject().value(QStringLiteral("breakdown")).toObject();
    counting::CategoryCounts categories;
    bool whole = !breakdown.isEmpty();
    for (int i = 0; i < counting::kCategoryCount && whole; ++i) {
        const QJsonObject c = breakdown.value(report::qtext(counting::categoryKey(counting::Category(i)))).toObject();
        const auto code = wholeNumber(c.value(QStringLiteral("code")));
        const auto comment = wholeNumber(c.value(QStringLiteral("comment")));
        whole = code && comment;
        if (whole) {
            categories.code[std::size_t(i)] = *code;
            categories.comment[std::size_t(i)] = *comment;
        }
    }
    if (whole)
        run.categories = categories;
    return run;
}

std::optional<EarlierRun> readEarlierRun(const QString &path, QString *error)
{
    // Read to the end whatever it is: a file, a pipe ("<(...)"), or "-" for
    // standard input.
    const counting::WholeFile file = counting::readWholeFile(
        path == QStringLiteral("-") ? std::string("-") : counting::pathFromDisplay(path).string(),
        static_cast<std::size_t>(kMaxEarlierRunBytes));
    if (!file.ok) {
        if (error) {
            *error = file.errorCode == ENOENT ? QStringLiteral("it does not exist")
                : file.folder                 ? QStringLiteral("it is a folder, not a regular file")
                : file.tooLong ? QStringLiteral("it is longer than %1 bytes, more than any report this reads")
                                     .arg(kMaxEarlierRunBytes)
                               : QString::fromStdString(file.error);
        }
        return std::nullopt;
    }
    return parseEarlierRun(QByteArray::fromStdString(file.bytes), error);
}

QStringList comparisonTextLines(const Comparison &c, const ComparisonHeading &heading)
{
    QStringList lines{QStringLiteral("Tallywick - Code Line Count Comparison"), kTitleRule,
                      kGeneratedPrefix + heading.generated,
                      QStringLiteral("Before: ") + counting::visibleText(qtext(c.earlierPath))};
    for (const QString &path : heading.projectPaths)
        lines << kProjectPathPrefix + counting::visibleText(path);
    lines << QString();

    std::vector<QStringList> rows;
    for (const FileChange &f : c.files) {
        if (f.status != FileChange::Status::Unchanged)
            rows.push_back(QStringList{counting::visibleText(qtext(f.shownPath)), statusName(f.status)}
                           + threeChanges(f.before, f.after, kTextArrow));
    }
    rows.push_back(QStringList(5, QString()));
    rows.push_back(QStringList{counting::kTotalLabel, QString()} + threeChanges(c.before, c.after, kTextArrow));
    lines << alignedTable({QStringLiteral("File"), QStringLiteral("Status"), QStringLiteral("Code Lines"),
                           QStringLiteral("Comment Lines"), QStringLiteral("Total Lines")},
                          rows);
    lines << QString();

    if (c.by) {
        const QString title = QStringLiteral("CHANGES BY ") + qtext(groupHeading(*c.by)).toUpper();
        lines << title << QString(title.size(), u'-');
        std::vector<QStringList> groupRows;
        for (const GroupChange &g : c.groups) {
            const QString shown = counting::visibleText(qtext(g.after.name));
            const QString name = g.after.kind == Group::Kind::Folder ? QStringLiteral("  ") + shown : shown;
            groupRows.push_back(groupChangeCells(name, g, kTextArrow));
        }
        groupRows.push_back(QStringList(5, QString()));
        groupRows.push_back(groupChangeCells(counting::kTotalLabel, totalChange(c), kTextArrow));
        lines << alignedTable(groupHeadings(*c.by), groupRows) << QString();
    }

    lines << kSummaryHeading << kSummaryRule;
    lines << QStringLiteral("Files: ") + fileCountsLine(c, kTextArrow);
    lines << QStringLiteral("Code Lines: ") + countChange(c.before.code, c.after.code, kTextArrow);
    lines << QStringLiteral("Comment Lines: ") + countChange(c.before.comment, c.after.comment, kTextArrow);
    lines << QStringLiteral("Total Lines: ") + countChange(c.before.lines, c.after.lines, kTextArrow);
    return lines;
}

QStringList comparisonCsvLines(const Comparison &c, bool withFolder)
{
    auto numbers = [](const std::optional<RunTotals> &before, const std::optional<RunTotals> &after) {
        const RunTotals b = before.value_or(RunTotals{});
        const RunTotals a = after.value_or(RunTotals{});
        const RunTotals d = difference(b, a);
        auto side = [](const std::optional<RunTotals> &t, std::int64_t RunTotals::*field) {
            return t ? QString::number((*t).*field) : QString();
        };
        return QStringList{side(before, &RunTotals::code),    side(after, &RunTotals::code),    QString::number(d.code),
                           side(before, &RunTotals::comment), side(after, &RunTotals::comment), QString::number(d.comment),
                           side(before, &RunTotals::lines),   side(after, &RunTotals::lines),   QString::number(d.lines)};
    };
    const QString countHeadings = QStringLiteral("Code Before,Code After,Code Diff,Comment Before,Comment After,"
                                                 "Comment Diff,Total Before,Total After,Total Diff");
    QStringList lines;
    if (c.by) {
        lines << qtext(groupHeading(*c.by)) + QStringLiteral(",Files Before,Files After,Files Diff,") + countHeadings;
        auto line = [&](const QString &name, const GroupChange &g) {
            return (QStringList{csvField(name), QString::number(g.before.files), QString::number(g.after.files),
                                QString::number(g.after.files - g.before.files)}
                    + numbers(g.before.counts, g.after.counts))
                .join(u',');
        };
        for (const GroupChange &g : c.groups)
            lines << line(qtext(g.after.name), g);
        lines << line(counting::kTotalLabel, totalChange(c));
        return lines;
    }
    lines << QStringLiteral("Status,File Name,Relative Path,") + countHeadings
                 + (withFolder ? QStringLiteral(",Folder") : QString());
    for (const FileChange &f : c.files) {
        QStringList cells = QStringList{statusName(f.status), csvField(qtext(f.name)), csvField(qtext(f.relativePath))}
            + numbers(f.before, f.after);
        if (withFolder)
            cells << csvField(qtext(f.folder));
        lines << cells.join(u',');
    }
    QStringList total = QStringList{QString(), counting::kTotalLabel, QString()} + numbers(c.before, c.after);
    if (withFolder)
        total << QString();
    lines << total.join(u',');
    return lines;
}

QJsonObject comparisonJson(const Comparison &c)
{
    QJsonArray files;
    for (const FileChange &f : c.files) {
        files.append(QJsonObject{
            {QStringLiteral("name"), qtext(f.name)},
            {QStringLiteral("relativePath"), qtext(f.relativePath)},
            {QStringLiteral("folder"), qtext(f.folder)},
            {QStringLiteral("status"), statusName(f.status)},
            {QStringLiteral("before"), optionalCountsJson(f.before)},
            {QStringLiteral("after"), optionalCountsJson(f.after)},
            {QStringLiteral("diff"),
             countsJson(difference(f.before.value_or(RunTotals{}), f.after.value_or(RunTotals{})))},
        });
    }
    QJsonObject before = countsJson(c.before);
    before.insert(QStringLiteral("files"), qint64(c.filesBefore));
    QJsonObject after = countsJson(c.after);
    after.insert(QStringLiteral("files"), qint64(c.filesAfter));
    QJsonObject diff = countsJson(difference(c.before, c.after));
    diff.insert(QStringLiteral("files"), qint64(c.filesAfter - c.filesBefore));
    QJsonObject o{
        {QStringLiteral("before"), qtext(c.earlierPath)},
        {QStringLiteral("files"), files},
        {QStringLiteral("totals"),
         QJsonObject{{QStringLiteral("before"), before}, {QStringLiteral("after"), after}, {QStringLiteral("diff"), diff}}},
        {QStringLiteral("added"), qint64(c.added)},
        {QStringLiteral("removed"), qint64(c.removed)},
        {QStringLiteral("changed"), qint64(c.changed)},
        {QStringLiteral("unchanged"), qint64(c.unchanged)},
    };
    if (c.by) {
        QJsonArray groups;
        for (const GroupChange &g : c.groups) {
            QJsonObject d = countsJson(difference(g.before.counts, g.after.counts));
            d.insert(QStringLiteral("files"), qint64(g.after.files - g.before.files));
            groups.append(QJsonObject{
                {QStringLiteral("name"), qtext(g.after.name)},
                {QStringLiteral("kind"), qtext(groupKindName(g.after.kind))},
                {QStringLiteral("before"), groupSideJson(g.before)},
                {QStringLiteral("after"), groupSideJson(g.after)},
                {QStringLiteral("diff"), d},
            });
        }
        o.insert(QStringLiteral("subtotals"),
                 QJsonObject{{QStringLiteral("by"), qtext(groupByName(*c.by))}, {QStringLiteral("groups"), groups}});
    }
    return o;
}

QStringList categoryComparisonTextLines(const counting::CategoryCounts &before, const counting::CategoryCounts &after)
{
    const QString heading = QStringLiteral("LINES BY CATEGORY");
    return QStringList{QString(), heading, QString(heading.size(), u'-')}
        + alignedTable(kCategoryChangeHeadings, categoryChangeRows(before, after, kTextArrow));
}

QStringList categoryComparisonMarkdownLines(const counting::CategoryCounts &before, const counting::CategoryCounts &after)
{
    std::vector<QStringList> rows = categoryChangeRows(before, after, kMarkdownArrow);
    for (QString &cell : rows.back())
        cell = markdownBold(cell);
    return QStringList{QString(), QStringLiteral("Lines by category:"), QString()}
        + markdownTable(kCategoryChangeHeadings, {false, true, true, true}, rows);
}

QJsonObject categoryComparisonJson(const counting::CategoryCounts &before, const counting::CategoryCounts &after)
{
    QJsonObject o;
    for (int i = 0; i < counting::kCategoryCount; ++i) {
        const auto at = std::size_t(i);
        const auto side = [at](const counting::CategoryCounts &c) {
            return QJsonObject{{QStringLiteral("code"), qint64(c.code[at])}, {QStringLiteral("comment"), qint64(c.comment[at])}};
        };
        o.insert(report::qtext(counting::categoryKey(counting::Category(i))),
                 QJsonObject{{QStringLiteral("before"), side(before)}, {QStringLiteral("after"), side(after)}});
    }
    return o;
}

QStringList comparisonMarkdownLines(const Comparison &c)
{
    QStringList lines;
    const std::vector<bool> align{false, true, true, true, true};
    if (c.by) {
        std::vector<QStringList> rows;
        for (const GroupChange &g : c.groups)
            rows.push_back(groupChangeCells(markdownText(qtext(g.after.name)), g, kMarkdownArrow));
        QStringList total = groupChangeCells(counting::kTotalLabel, totalChange(c), kMarkdownArrow);
        for (QString &cell : total)
            cell = markdownBold(cell);
        rows.push_back(total);
        lines << markdownTable(groupHeadings(*c.by), align, rows) << QString();
    }
    std::vector<QStringList> rows;
    for (const FileChange &f : c.files) {
        if (f.status != FileChange::Status::Unchanged)
            rows.push_back(QStringList{markdownText(qtext(f.shownPath)), statusName(f.status)}
                           + threeChanges(f.before, f.after, kMarkdownArrow));
    }
    QStringList total = QStringList{counting::kTotalLabel} + QStringList{QString()}
        + threeChanges(c.before, c.after, kMarkdownArrow);
    for (QString &cell : total) {
        if (!cell.isEmpty())
            cell = markdownBold(cell);
    }
    rows.push_back(total);
    lines << markdownTable({QStringLiteral("File"), QStringLiteral("Status"), QStringLiteral("Code Lines"),
                            QStringLiteral("Comment Lines"), QStringLiteral("Total Lines")},
                           {false, false, true, true, true}, rows);
    lines << QString() << QStringLiteral("Files: ") + fileCountsLine(c, kMarkdownArrow) + u'.';
    return lines;
}

} // namespace report
