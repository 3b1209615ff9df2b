#pragma once
// Comparing a run with an earlier one read back from its JSON output: file
// by file (matched by input and relative path), in total, and group by
// group when subtotals are asked for.

#include "report/ResultFormats.h"
#include "report/Subtotals.h"

#include <QByteArray>
#include <QJsonObject>

#include <optional>

namespace report {

// The largest earlier report read; anything bigger is refused unread.
inline constexpr qint64 kMaxEarlierRunBytes = qint64(256) << 20;

struct EarlierFile {
    int input = 0;
    QString name;
    QString relativePath;
    counting::RunTotals counts;
    QString project; // as recorded by a run with subtotals by project
};

struct EarlierRun {
    QStringList folders;
    std::vector<EarlierFile> files;
    qint64 filesProcessed = 0;
    // The run's lines by category, when it was written with --breakdown.
    std::optional<counting::CategoryCounts> categories;
};

// Reads the JSON output of an earlier run. Returns nothing, with error set
// to a sentence that says what is wrong, for anything that is not such a
// report, or one written in a newer format.
std::optional<EarlierRun> parseEarlierRun(const QByteArray &json, QString *error);
// The same from a file, refusing what is not a regular file or is larger
// than kMaxEarlierRunBytes.
std::optional<EarlierRun> readEarlierRun(const QString &path, QString *error);

struct FileChange {
    enum class Status { Added, Removed, Changed, Unchanged };
    Status status = Status::Unchanged;
    QString name;
    QString shownPath; // relative path, after its input's label when there are several
    QString folder;    // its input's native path, when known
    QString relativePath;
    std::optional<counting::RunTotals> before;
    std::optional<counting::RunTotals> after;
};
QString statusName(FileChange::Status status);

struct GroupChange {
    Group before; // name and kind are the same in both
    Group after;
};

struct Comparison {
    QString earlierPath;
    std::vector<FileChange> files; // this run's order, then removed files in the earlier order
    counting::RunTotals before;
    counting::RunTotals after;
    qint64 filesBefore = 0;
    qint64 filesAfter = 0;
    qint64 added = 0;
    qint64 removed = 0;
    qint64 changed = 0;
    qint64 unchanged = 0;
    std::optional<GroupBy> by;
    std::vector<GroupChange> groups;
};

Comparison compareRuns(const EarlierRun &earlier, const RunResults &now, const Grouping *grouping = nullptr);

// The text report of a comparison: the title block, the files that differ
// (unchanged ones are counted, not listed), the groups, and a summary.
struct ComparisonHeading {
    QString generated;
    QStringList projectPaths;
};
QStringList comparisonTextLines(const Comparison &c, const ComparisonHeading &heading);
// Every file, unchanged ones included; with groups, one line per group.
QStringList comparisonCsvLines(const Comparison &c, bool withFolder);
QJsonObject comparisonJson(const Comparison &c);
// Tables for a pull-request comment: the groups, the files that differ, and
// a line with the file counts.
QStringList comparisonMarkdownLines(const Comparison &c);

// The lines by category of the whole run, before and after: a table with
// one row per category ("12 -> 15 (+3)" for code, comment and total lines)
// and TOTAL, as text under a heading, as Markdown (both after a blank
// line: they follow the comparison), and as JSON
// ({"method": {"before": {"code": n, "comment": m}, "after": {...}}, ...}).
QStringList categoryComparisonTextLines(const counting::CategoryCounts &before, const counting::CategoryCounts &after);
QStringList categoryComparisonMarkdownLines(const counting::CategoryCounts &before, const counting::CategoryCounts &after);
QJsonObject categoryComparisonJson(const counting::CategoryCounts &before, const counting::CategoryCounts &after);

} // namespace report
