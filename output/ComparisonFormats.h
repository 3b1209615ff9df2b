#pragma once
// A comparison with an earlier run in the shapes people and scripts read it,
// and the earlier run read back from its JSON output.

#include "core/analysis/Comparison.h"
#include "output/Json.h"
#include "output/Text.h"

#include <optional>
#include <string>
#include <string_view>

namespace report {

// The text report of a comparison: the title block, the files that differ
// (unchanged ones are counted, not listed), the groups, and a summary.
struct ComparisonHeading {
    std::string generated;
    std::vector<std::string> projectPaths;
};

// Reads the JSON output of an earlier run. Returns nothing, with error set
// to a sentence that says what is wrong, for anything that is not such a
// report, or one written in a newer format.
std::optional<EarlierRun> parseEarlierRun(std::string_view json, std::string *error);
// The same from a file (a pipe, or "-" for standard input), read to its
// end, refusing a folder or anything longer than kMaxEarlierRunBytes.
std::optional<EarlierRun> readEarlierRun(const std::string &path, std::string *error);
std::string_view statusName(FileChange::Status status);
Lines comparisonTextLines(const Comparison &c, const ComparisonHeading &heading);
// Every file, unchanged ones included; with groups, one line per group.
Lines comparisonCsvLines(const Comparison &c, bool withFolder);
json::Object comparisonJson(const Comparison &c);
// Tables for a pull-request comment: the groups, the files that differ, and
// a line with the file counts.
Lines comparisonMarkdownLines(const Comparison &c);
// The lines by category of the whole run, before and after: a table with
// one row per category ("12 -> 15 (+3)" for code, comment and total lines)
// and TOTAL, as text under a heading, as Markdown (both after a blank
// line: they follow the comparison), and as JSON
// ({"method": {"before": {"code": n, "comment": m}, "after": {...}}, ...}).
Lines categoryComparisonTextLines(const counting::CategoryCounts &before, const counting::CategoryCounts &after);
Lines categoryComparisonMarkdownLines(const counting::CategoryCounts &before, const counting::CategoryCounts &after);
json::Object categoryComparisonJson(const counting::CategoryCounts &before, const counting::CategoryCounts &after);

} // namespace report
