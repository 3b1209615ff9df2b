/*
 * Turns Subtotals into four renderings: an aligned text section, CSV, JSON and a Markdown table.
 * The text, CSV and Markdown forms share one header row and one cell layout per group (name,
 * files, code, comment and total lines). Each of them ends with a TOTAL row built from the run's
 * own file count and totals, not from a sum of the groups. JSON lists only the groups with their
 * kind and carries no total entry.
 */
#include "output/SubtotalFormats.h"
#include "output/JsonSchema.h"

#include "output/ResultFormats.h"
#include "output/Summary.h"
#include "output/Tables.h"

namespace report {

namespace {

// The name is passed in separately so callers can indent or escape it first; the four counts
// always come from the group.
Row groupCells(std::string_view name, const Group &g)
{
    return {std::string(name), number(g.files), number(g.counts.code), number(g.counts.comment),
            number(g.counts.lines)};
}

Row headings(GroupBy by)
{
    return {std::string(groupHeading(by)), "Files", "Code Lines", "Comment Lines", "Total Lines"};
}

// Wraps the run's file count and totals as a Group so the TOTAL row can reuse groupCells; its kind
// stays at the default.
Group totalGroup(const Subtotals &s)
{
    Group total;
    total.name = counting::kTotalLabel;
    total.files = s.files;
    total.counts = s.totals;
    return total;
}

} // namespace

Lines subtotalTextLines(const Subtotals &s)
{
    std::vector<Row> rows;
    for (const Group &g : s.groups) {
        const std::string name = visibleText(g.name);
        // Folder groups get two leading spaces so they sit under their input; the name is made
        // visible before the indent is added.
        rows.push_back(groupCells(g.kind == Group::Kind::Folder ? "  " + name : name, g));
    }
    // A row of five empty cells, which alignedTable prints as a line of padding, keeps the TOTAL
    // row apart from the groups.
    rows.push_back(Row(5));
    rows.push_back(groupCells(counting::kTotalLabel, totalGroup(s)));
    const std::string heading = "SUBTOTALS BY " + asciiUpper(groupHeading(s.by));
    // The rule under the heading matches the heading's length in characters, not bytes.
    Lines lines{heading, std::string(characterCount(heading), '-')};
    append(lines, alignedTable(headings(s.by), rows));
    return lines;
}

Lines subtotalCsvLines(const Subtotals &s)
{
    Lines lines{join(headings(s.by), ",")};
    auto line = [](std::string_view name, const Group &g) {
        Row cells = groupCells(name, g);
        // Only the name cell goes through csvField.
        cells[0] = csvField(cells[0]);
        return join(cells, ",");
    };
    for (const Group &g : s.groups)
        lines.push_back(line(g.name, g));
    lines.push_back(line(counting::kTotalLabel, totalGroup(s)));
    return lines;
}

json::Object subtotalJson(const Subtotals &s)
{
    json::Array groups;
    for (const Group &g : s.groups) {
        groups.emplace_back(json::Object{
            {key::name, g.name},
            {key::kind, groupKindName(g.kind)},
            {key::files, std::int64_t(g.files)},
            {key::code, std::int64_t(g.counts.code)},
            {key::comment, std::int64_t(g.counts.comment)},
            {key::total, std::int64_t(g.counts.lines)},
        });
    }
    return json::Object{{key::by, groupByName(s.by)}, {key::groups, std::move(groups)}};
}

Lines subtotalMarkdownLines(const Subtotals &s)
{
    std::vector<Row> rows;
    // Names are escaped for Markdown; unlike the text table, folders are not indented here.
    for (const Group &g : s.groups)
        rows.push_back(groupCells(markdownText(g.name), g));
    Row total = groupCells(counting::kTotalLabel, totalGroup(s));
    // Every cell of the TOTAL row is bolded, the numbers included.
    for (std::string &cell : total)
        cell = markdownBold(cell);
    rows.push_back(total);
    // The name column is aligned left and the four count columns right.
    return markdownTable(headings(s.by), {false, true, true, true, true}, rows);
}

} // namespace report
