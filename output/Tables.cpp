/*
 * Lays out tables as lines of text. alignedTable pads each column to a shared width counted in
 * characters. The Markdown helpers escape names, bold cells and build pipe tables, and
 * signedNumber formats differences. The heading row sets the column count in both table kinds.
 */
#include "output/Tables.h"

#include "output/ReportLayout.h"

#include <algorithm>

namespace report {

Lines alignedTable(const Row &headings, const std::vector<Row> &rows)
{
    const std::size_t columns = headings.size();
    // Widths count characters so that names with multibyte characters still line up; cells beyond
    // the heading count are not measured.
    std::vector<std::int64_t> widths(columns);
    for (std::size_t c = 0; c < columns; ++c)
        widths[c] = static_cast<std::int64_t>(characterCount(headings[c]));
    for (const Row &row : rows) {
        for (std::size_t c = 0; c < columns && c < row.size(); ++c)
            widths[c] = std::max<std::int64_t>(widths[c], static_cast<std::int64_t>(characterCount(row[c])));
    }
    std::int64_t ruleWidth = 0;
    // Each width gains the gap, and ruleWidth is their sum. With widths 10 and 5 and a gap g, the
    // rule is 15 + 2g dashes, so it also spans the last column's gap.
    for (std::int64_t &w : widths) {
        w += kColumnGap;
        ruleWidth += w;
    }
    // Each cell as PadRight lays it out, built in place: a table may have
    // a row per file.
    auto line = [&](const Row &cells) {
        std::string text;
        text.reserve(static_cast<std::size_t>(ruleWidth));
        for (std::size_t c = 0; c < columns && c < cells.size(); ++c) {
            text += cells[c];
            // The last column gets no padding. Other cells get at least one space even if a cell
            // were wider than its column.
            if (c + 1 < columns)
                text.append(static_cast<std::size_t>(std::max<std::int64_t>(
                                1, widths[c] - static_cast<std::int64_t>(characterCount(cells[c])))),
                            ' ');
        }
        // A row shorter than the headings is filled with blanks for its missing columns, all but
        // the last, keeping line lengths consistent.
        for (std::size_t c = cells.size(); c + 1 < columns; ++c)
            text.append(static_cast<std::size_t>(widths[c]), ' ');
        return text;
    };
    Lines lines;
    lines.reserve(rows.size() + 2);
    lines.push_back(line(headings));
    lines.push_back(RepeatChar("-", ruleWidth));
    for (const Row &row : rows)
        lines.push_back(line(row));
    return lines;
}

std::string markdownText(std::string_view text)
{
    static constexpr std::string_view kMarkup = "\\`*_[]<>|~&!$";
    // Control characters are made visible first, so the escapes apply to the text as shown.
    const std::string shown = visibleText(text);
    std::string out;
    out.reserve(shown.size() + 8);
    for (const char c : shown) {
        // Each markup character is preceded by one backslash; "a_b|c" becomes "a\_b\|c".
        if (kMarkup.find(c) != std::string_view::npos)
            out += '\\';
        out += c;
    }
    return out;
}

std::string markdownBold(std::string_view text)
{
    return "**" + std::string(text) + "**";
}

Lines markdownTable(const Row &headings, const std::vector<bool> &rightAligned, const std::vector<Row> &rows)
{
    auto line = [](const Row &cells) { return "| " + join(cells, " | ") + " |"; };
    Row rule;
    for (std::size_t c = 0; c < headings.size(); ++c)
        rule.emplace_back(c < rightAligned.size() && rightAligned[c] ? "--:" : ":--");
    Lines lines{line(headings), "|" + join(rule, "|") + "|"};
    for (const Row &row : rows) {
        Row cells = row;
        // Short rows are padded with empty cells so each line has as many cells as the headings;
        // longer rows are written as they are.
        while (cells.size() < headings.size())
            cells.emplace_back();
        lines.push_back(line(cells));
    }
    return lines;
}

std::string signedNumber(std::int64_t value)
{
    // Only positive values gain a "+": 3 gives "+3", while 0 and negative values are left as
    // number() formats them.
    return value > 0 ? "+" + number(value) : number(value);
}

} // namespace report
