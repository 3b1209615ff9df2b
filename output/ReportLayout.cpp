/*
 * Lays out the text report as lines: a title block, a table with four columns sized to their
 * widest cells, and a summary. Each line can then be encoded with a terminator. columnWidths
 * measures every row before reportLines pads each cell to those widths. A pacer ticked after each
 * row can stop the work, which reportLines and reportBytes report by returning no value. File
 * names pass through visibleText before they are measured and before they are printed, so the
 * widths and the cells agree.
 */
#include "output/ReportLayout.h"

#include "core/walk/Pacer.h"

#include <algorithm>

namespace report {

namespace {

// A null pacer never stops the work; otherwise tick() decides.
bool keepGoing(Pacer *pacer)
{
    return !pacer || pacer->tick();
}

constexpr std::array<std::string_view, 4> kHeadings{"File Name", "Code Lines", "Comment Lines", "Total Lines"};

} // namespace

// Only the name cell, index 0, is made visible; the three count cells are used as row.cells()
// gives them.
std::array<std::string, 4> reportCells(const counting::ResultRow &row)
{
    std::array<std::string, 4> cells = row.cells();
    cells[0] = visibleText(cells[0]);
    return cells;
}

// Width is counted in characters by characterCount, not in bytes. At least one space always
// follows, so a cell as wide as its column, or wider, stays apart from the next one: "abc" with
// width 5 gives "abc  ", and with width 3 gives "abc ".
std::string PadRight(std::string_view text, std::int64_t width)
{
    const auto length = static_cast<std::int64_t>(characterCount(text));
    std::string out(text);
    out.append(static_cast<std::size_t>(width <= length ? 1 : width - length), ' ');
    return out;
}

// A count of zero or below gives an empty string.
std::string RepeatChar(std::string_view text, std::int64_t count)
{
    std::string out;
    if (count <= 0)
        return out;
    out.reserve(text.size() * static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i)
        out += text;
    return out;
}

// Widths start from kStartWidths, grow to the widest cell of each column, and then each gains
// kColumnGap. When the pacer asks to stop, the widths measured so far are still returned, and
// reportLines checks the pacer once more after this call.
ColumnWidths columnWidths(const std::vector<counting::ResultRow> &rows, Pacer *pacer)
{
    ColumnWidths widths = kStartWidths;
    for (const counting::ResultRow &row : rows) {
        const std::array<std::string, 4> cells = reportCells(row);
        for (std::size_t c = 0; c < 4; ++c)
            widths[c] = std::max<std::int64_t>(widths[c], static_cast<std::int64_t>(characterCount(cells[c])));
        if (!keepGoing(pacer))
            break;
    }
    for (std::int64_t &w : widths)
        w += kColumnGap;
    return widths;
}

// The last heading is not padded, so the header has no trailing spaces.
std::string headerLine(const ColumnWidths &widths)
{
    return PadRight(kHeadings[0], widths[0]) + PadRight(kHeadings[1], widths[1]) + PadRight(kHeadings[2], widths[2])
        + std::string(kHeadings[3]);
}

// The rule spans the sum of all four widths, including the gap added to the last column.
std::string dashRule(const ColumnWidths &widths)
{
    std::string rule;
    for (const std::int64_t w : widths)
        rule += RepeatChar("-", w);
    return rule;
}

std::string rowLine(const std::array<std::string, 4> &cells, const ColumnWidths &widths)
{
    return PadRight(cells[0], widths[0]) + PadRight(cells[1], widths[1]) + PadRight(cells[2], widths[2]) + cells[3];
}

// Day and month names come from fixed English tables, not from the locale, and the modulo keeps an
// out-of-range field inside them. The zone abbreviation is added after a space only when strftime
// produces one.
std::string generatedText(std::time_t when)
{
    static constexpr std::array<const char *, 7> kDays{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
    static constexpr std::array<const char *, 12> kMonths{"January", "February", "March",     "April",
                                                          "May",     "June",     "July",      "August",
                                                          "September", "October", "November", "December"};
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &when);
#else
    localtime_r(&when, &local);
#endif
    char zone[64] = "";
    std::strftime(zone, sizeof zone, "%Z", &local);
    char text[160];
    std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d%s%s", kDays[std::size_t(local.tm_wday) % 7],
                  local.tm_mday, kMonths[std::size_t(local.tm_mon) % 12], local.tm_year + 1900, local.tm_hour,
                  local.tm_min, local.tm_sec, zone[0] ? " " : "", zone);
    return text;
}

std::optional<Lines> reportLines(const ReportInput &input, Pacer *pacer)
{
    Lines lines;
    lines.reserve(input.rows.size() + 12);
    lines.emplace_back(kReportTitle);
    lines.emplace_back(kTitleRule);
    lines.push_back(std::string(kGeneratedPrefix) + input.generated);
    if (input.projectFolder)
        lines.push_back(std::string(kProjectPathPrefix) + visibleText(nativePath(*input.projectFolder)));
    lines.emplace_back();

    const ColumnWidths widths = columnWidths(input.rows, pacer);
    // This extra tick catches a stop that columnWidths saw but could not report.
    if (pacer && !pacer->tick())
        return std::nullopt;
    lines.push_back(headerLine(widths));
    lines.push_back(dashRule(widths));
    for (const counting::ResultRow &row : input.rows) {
        lines.push_back(rowLine(reportCells(row), widths));
        if (!keepGoing(pacer))
            return std::nullopt;
    }

    lines.emplace_back();
    lines.emplace_back(kSummaryHeading);
    lines.emplace_back(kSummaryRule);
    lines.push_back(input.summary);
    return lines;
}

std::string encodeLine(std::string_view line, std::string_view lineTerminator, NameBytes names)
{
    // NameBytes::Exact keeps the bytes as they are; any other choice passes the line through
    // readable.
    std::string out = names == NameBytes::Exact ? std::string(line) : readable(line);
    out += lineTerminator;
    return out;
}

std::optional<std::string> reportBytes(const ReportInput &input, Pacer *pacer)
{
    const std::optional<Lines> lines = reportLines(input, pacer);
    if (!lines)
        return std::nullopt;
    std::string bytes;
    for (const std::string &line : *lines)
        bytes += encodeLine(line, input.lineTerminator);
    return bytes;
}

} // namespace report
