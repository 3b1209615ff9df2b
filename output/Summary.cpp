/*
 * Builds the rows and summary texts for a run's results. Each row factory fills a ResultRow in its
 * own way: a count row from one file's LineCounts, an error row that keeps zero counts and marks
 * its name, a separator with nothing set, and TOTAL from RunTotals. cells() turns any of them into
 * four strings. The summary functions join fixed, labelled lines with the line ending the caller
 * passes.
 */
#include "output/Summary.h"

namespace counting {

using report::number;

std::array<std::string, 4> ResultRow::cells() const
{
    // A separator yields four empty strings, so it shows as a blank row whatever its counts hold.
    if (separator)
        return {};
    // Error rows keep their zero counts, so their number cells show zeros beside the marked name.
    return {name, number(code), number(comment), number(total)};
}

ResultRow countRow(std::string_view fileName, const LineCounts &counts, std::string_view relativePath)
{
    ResultRow row;
    row.name = fileName;
    row.relativePath = relativePath;
    row.code = counts.code;
    row.comment = counts.comment;
    // The total comes from counts.total(), not from a stored field.
    row.total = counts.total();
    return row;
}

ResultRow errorRow(std::string_view fileName, std::string_view relativePath)
{
    ResultRow row;
    // The suffix is appended to the file name: "Main" becomes "Main (Error)". Code and comment
    // stay at zero.
    row.name = std::string(fileName) + std::string(kErrorSuffix);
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
    // relativePath stays empty here, as it does for a separator row.
    row.name = kTotalLabel;
    row.code = totals.code;
    row.comment = totals.comment;
    // The total cell takes totals.lines.
    row.total = totals.lines;
    return row;
}

namespace {
std::string runSummary(std::string_view heading, std::int64_t filesProcessed, const RunTotals &totals,
                       std::string_view eol)
{
    // Five lines, the heading followed by four labelled counts, joined by eol with no trailing
    // line ending.
    return report::join({std::string(heading), "Files Processed: " + number(filesProcessed),
                         "Total Code Lines: " + number(totals.code), "Total Comment Lines: " + number(totals.comment),
                         "Total Lines: " + number(totals.lines)},
                        eol);
}
} // namespace

std::string completedSummary(std::int64_t filesProcessed, const RunTotals &totals, std::string_view eol)
{
    return runSummary("Analysis Complete!", filesProcessed, totals, eol);
}

std::string stoppedSummary(std::int64_t filesProcessed, const RunTotals &totals, std::string_view eol)
{
    return runSummary("Analysis Stopped", filesProcessed, totals, eol);
}

std::string folderErrorSummary(std::string_view folder, std::string_view reason)
{
    // Only the folder is quoted and made visible; the reason is inserted exactly as given.
    return "Analysis stopped: the folder \"" + visibleText(folder) + "\" could not be read (" + std::string(reason)
        + ").";
}

std::string folderErrorMessage(std::string_view folder, std::string_view reason, std::string_view eol)
{
    // Three lines: a fixed sentence, the visible folder, then the reason.
    return report::join({"The analysis stopped because a folder could not be read:", visibleText(folder),
                         std::string(reason)},
                        eol);
}

} // namespace counting
