#pragma once
// The results of an analysis run in the shape the window and the report
// show them: one row of four texts per file, a separator row, the TOTAL row,
// and the summary text.

#include "core/run/RunResults.h"
#include "output/Text.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace counting {

inline constexpr std::string_view kNoFilesSummary = "No XOJO files found in the selected directory.";
inline constexpr std::string_view kErrorSuffix = " (Error)";
inline constexpr std::string_view kTotalLabel = "TOTAL";

struct ResultRow {
    std::string name; // the system's bytes
    // Where the file lies under the chosen folder, with '/' separators; empty
    // for the separator and TOTAL rows. Names repeat in real projects; the
    // path tells equal names apart.
    std::string relativePath;
    std::int64_t code = 0;
    std::int64_t comment = 0;
    std::int64_t total = 0;
    bool separator = false;
    bool error = false;

    // The four cells: name, code lines, comment lines, total lines.
    std::array<std::string, 4> cells() const;
};

using report::visibleText;

ResultRow countRow(std::string_view fileName, const LineCounts &counts, std::string_view relativePath = {});
ResultRow errorRow(std::string_view fileName, std::string_view relativePath = {});
ResultRow separatorRow();
ResultRow totalRow(const RunTotals &totals);

// The five-line summary after a run that found files, joined by eol.
std::string completedSummary(std::int64_t filesProcessed, const RunTotals &totals, std::string_view eol);

// The same five lines after a run the user stopped part-way, headed
// "Analysis Stopped": they describe the files counted until then.
std::string stoppedSummary(std::int64_t filesProcessed, const RunTotals &totals, std::string_view eol);

// The summary after a run that stopped because a folder could not be listed.
std::string folderErrorSummary(std::string_view folder, std::string_view reason);
// The message box text for the same case.
std::string folderErrorMessage(std::string_view folder, std::string_view reason, std::string_view eol);

} // namespace counting
