#pragma once
// The layout of the results report: a title, the time it was generated, the
// project folder, a column-aligned table of the result rows and the summary.
//
// Everything here is plain text work with no window behind it, so the main
// window, the tests and the command line share it. Widths are counted in
// characters (see output/Text.h): a character outside the Basic
// Multilingual Plane (an emoji, say) counts once.

#include "output/Summary.h"
#include "output/Text.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Pacer;

namespace report {

// The line end of the system the program runs on: CR LF on Windows, LF
// elsewhere.
#if defined(_WIN32)
inline constexpr std::string_view kPlatformLineEnd = "\r\n";
#else
inline constexpr std::string_view kPlatformLineEnd = "\n";
#endif

inline constexpr std::string_view kReportTitle = "Tallywick - Code Line Counter Results";
inline constexpr std::string_view kTitleRule = "=============================================";
inline constexpr std::string_view kGeneratedPrefix = "Generated: ";
inline constexpr std::string_view kProjectPathPrefix = "Project Path: ";
inline constexpr std::string_view kSummaryHeading = "SUMMARY";
inline constexpr std::string_view kSummaryRule = "-------";

// Starting widths of the four columns, before the longest cell raises them.
inline constexpr std::array<std::int64_t, 4> kStartWidths{20, 10, 13, 11};
// Added to every column width after the longest cell has been found.
inline constexpr std::int64_t kColumnGap = 2;

// text followed by spaces up to width characters; at least one space is
// always added and the text is never cut.
std::string PadRight(std::string_view text, std::int64_t width);
// text repeated count times; empty for a count of zero or below.
std::string RepeatChar(std::string_view text, std::int64_t count);

// A row's four cells as the report writes them: control characters in the
// file name made visible (see visibleText), so no name can break a line of
// the report.
std::array<std::string, 4> reportCells(const counting::ResultRow &row);

// W1..W4: each column's start value raised to its longest cell, plus the gap.
using ColumnWidths = std::array<std::int64_t, 4>;
ColumnWidths columnWidths(const std::vector<counting::ResultRow> &rows, Pacer *pacer = nullptr);

std::string headerLine(const ColumnWidths &widths);
std::string dashRule(const ColumnWidths &widths);
// The last cell is written as it is, so a line ends right after its text.
std::string rowLine(const std::array<std::string, 4> &cells, const ColumnWidths &widths);

// What goes into a report.
struct ReportInput {
    std::vector<counting::ResultRow> rows;
    std::string summary;                                // written as it is
    std::optional<std::filesystem::path> projectFolder; // no "Project Path" line without one
    std::string generated;                              // rendered date and time
    std::string lineTerminator = "\n";
};

// The date and time as the command line's "Generated: " line shows them,
// the same in every locale: "Monday, 14 December 2026 09:30:00 UTC", in
// the local time zone.
std::string generatedText(std::time_t when);

// The report's lines without terminators; the last one is the summary,
// which may hold terminators of its own. Empty when the pacer asks to stop.
std::optional<Lines> reportLines(const ReportInput &input, Pacer *pacer = nullptr);
// How the bytes of a name that are not UTF-8 are written: as U+FFFD for
// people (the report, Markdown), or as the very bytes (CSV), so that every
// name stays exact and distinct.
enum class NameBytes { Readable, Exact };
// A line as written to the file: UTF-8 (no byte-order mark) with the
// terminator after it.
std::string encodeLine(std::string_view line, std::string_view lineTerminator, NameBytes names = NameBytes::Readable);
// The whole report file.
std::optional<std::string> reportBytes(const ReportInput &input, Pacer *pacer = nullptr);

} // namespace report
