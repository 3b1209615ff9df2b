#pragma once
// Comparing a run with an earlier one read back from its JSON output: file
// by file (matched by input and relative path), in total, and group by
// group when subtotals are asked for.

#include "core/run/RunResults.h"
#include "core/analysis/Subtotals.h"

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

// What matches a file of an earlier run with one of this run: its input's
// position and its relative path.
QString comparisonKey(int input, const QString &relativePath);

Comparison compareRuns(const EarlierRun &earlier, const RunResults &now, const Grouping *grouping = nullptr);

// The text report of a comparison: the title block, the files that differ
// (unchanged ones are counted, not listed), the groups, and a summary.
struct ComparisonHeading {
    QString generated;
    QStringList projectPaths;
};


} // namespace report
