#pragma once
// Comparing a run with an earlier one read back from its JSON output: file
// by file (matched by input and relative path), in total, and group by
// group when subtotals are asked for.

#include "core/run/RunResults.h"
#include "core/analysis/Review.h"
#include "core/analysis/Subtotals.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace report {

// The largest earlier report read; anything bigger is refused unread.
inline constexpr std::int64_t kMaxEarlierRunBytes = std::int64_t(256) << 20;

struct EarlierFile {
    int input = 0;
    std::string name; // as the run wrote it: the system's bytes
    std::string relativePath;
    counting::RunTotals counts;
    std::string project; // as recorded by a run with subtotals by project
};

struct EarlierRun {
    std::vector<std::string> folders;
    std::vector<EarlierFile> files;
    std::int64_t filesProcessed = 0;
    // The run's lines by category, when it was written with --breakdown.
    std::optional<counting::CategoryCounts> categories;
    // Its members, when it was written with --review.
    std::optional<ReviewSide> review;
};


struct FileChange {
    enum class Status { Added, Removed, Changed, Unchanged, Renamed };
    Status status = Status::Unchanged;
    std::string previousPath; // Renamed: its relative path in the earlier run
    std::string name;
    std::string shownPath; // relative path, after its input's label when there are several
    std::string folder;    // its input's native path, when known
    std::string relativePath;
    std::optional<counting::RunTotals> before;
    std::optional<counting::RunTotals> after;
};

struct GroupChange {
    Group before; // name and kind are the same in both
    Group after;
};

struct Comparison {
    std::string earlierPath;
    std::vector<FileChange> files; // this run's order, then removed files in the earlier order
    counting::RunTotals before;
    counting::RunTotals after;
    std::int64_t filesBefore = 0;
    std::int64_t filesAfter = 0;
    std::int64_t added = 0;
    std::int64_t removed = 0;
    std::int64_t changed = 0;
    std::int64_t unchanged = 0;
    std::int64_t renamed = 0; // files moved or renamed (their counts may have changed too)
    std::optional<GroupBy> by;
    std::vector<GroupChange> groups;
};

// What matches a file of an earlier run with one of this run: its input's
// position and its relative path.
std::string comparisonKey(int input, const std::string &relativePath);

Comparison compareRuns(const EarlierRun &earlier, const RunResults &now, const Grouping *grouping = nullptr);

// Marks the files a review found renamed (before -> after, by their paths
// in either run): each added file of the pair takes its earlier counts and
// becomes one renamed file, and the removed one goes.
void markRenames(Comparison &c, const Review &review);



} // namespace report
