/*
 * Builds the category-breakdown, member-list and subtotal-breakdown sections of a report, plus two
 * helpers used by other sections: percentText and memberCountText. The text and Markdown functions
 * return whole sections. The CSV functions withBreakdownCsv and withSubtotalBreakdownCsv instead
 * take CSV lines already made and append two fields per category to each. The JSON functions write
 * into an existing root object. So the CSV and JSON callers must supply output whose rows follow
 * results.files or s.groups in order, with a header first and a TOTAL row last. Category columns
 * run in category order in categoryTitles, categoryCells, categoryFields and categoryCsvHeader
 * alike.
 */
#include "output/InsightFormats.h"
#include "output/JsonSchema.h"

#include "output/ReportLayout.h"
#include "output/ResultFormats.h"
#include "output/Summary.h"
#include "output/Tables.h"

#include <algorithm>
#include <cstdio>

namespace report {

using counting::Category;
using counting::CategoryCounts;
using counting::kCategoryCount;

namespace {

// The rule has one dash per character as characterCount counts them, so it matches the line's
// width rather than its byte length.
std::string dashes(std::string_view line) { return RepeatChar("-", std::int64_t(characterCount(line))); }

// The rows under their headings in aligned columns, with a rule under the
// headings as long as the heading line.
Lines ruledTable(const Row &headings, const std::vector<Row> &rows)
{
    // alignedTable's output has the heading line first and its rule second. Only that second line
    // is replaced, so this relies on that layout.
    Lines table = alignedTable(headings, rows);
    table[1] = dashes(table.front());
    return table;
}

Row categoryCells(const CategoryCounts &c)
{
    Row cells;
    for (int i = 0; i < kCategoryCount; ++i)
        cells.push_back(number(c.lines(Category(i))));
    return cells;
}

// top 0 shows all; otherwise at most top, so shown(12, 5) is 5 and shown(3, 5) is 3.
std::size_t shown(std::size_t count, std::size_t top) { return top == 0 ? count : std::min(count, top); }

Row categoryTitles()
{
    Row titles;
    for (int i = 0; i < kCategoryCount; ++i)
        titles.emplace_back(counting::categoryTitle(Category(i)));
    return titles;
}

Row subtotalHeadings(GroupBy by)
{
    Row headings = concat({std::string(groupHeading(by))}, categoryTitles());
    headings.emplace_back("Total Lines");
    return headings;
}

Row groupCategoryCells(std::string_view name, const CategoryCounts &c)
{
    Row cells = concat({std::string(name)}, categoryCells(c));
    // The total cell is c's code plus comment lines summed over all categories.
    cells.push_back(number(c.codeSum() + c.commentSum()));
    return cells;
}

// Every field starts with a comma so the result can be appended to an existing CSV line; code[0]
// of 10 and comment[0] of 2 give ",10,2" first.
std::string categoryFields(const CategoryCounts &c)
{
    std::string out;
    for (std::size_t i = 0; i < std::size_t(kCategoryCount); ++i)
        out += ',' + number(c.code[i]) + ',' + number(c.comment[i]);
    return out;
}

std::string categoryCsvHeader()
{
    std::string header;
    for (int i = 0; i < kCategoryCount; ++i) {
        const std::string title(counting::categoryTitle(Category(i)));
        // Two headings per category, "<title> Code" then "<title> Comment", matching the field
        // order of categoryFields.
        header += ',' + csvField(title + " Code") + ',' + csvField(title + " Comment");
    }
    return header;
}

const CategoryCounts &categoriesOf(const FileEntry &f)
{
    // A file without structure counts as zero in every category; the static keeps the returned
    // reference valid after the call.
    static const CategoryCounts none{};
    return f.structure ? f.structure->categories : none;
}

} // namespace

std::string memberCountText(std::size_t shown, std::size_t all, std::int64_t unlisted)
{
    // The noun follows all, not shown: 5 shown of 12 with 3 unlisted gives "5 of 12 members; 3
    // more not listed (a file lists at most ...)", while 1 of 1 gives "1 member".
    const std::string noun = all == 1 ? "member" : "members";
    std::string text = shown == all ? std::to_string(all) + ' ' + noun
                                    : std::to_string(shown) + " of " + std::to_string(all) + ' ' + noun;
    if (unlisted > 0)
        text += "; " + number(unlisted) + " more not listed (a file lists at most "
            + std::to_string(counting::kMaxListedMembers) + ")";
    return text;
}

std::string percentText(std::int64_t part, std::int64_t whole)
{
    // With whole zero or below, the share is 0, so an empty project shows "0.0%" instead of
    // dividing by zero.
    const double share = whole > 0 ? 100.0 * double(part) / double(whole) : 0.0;
    // The exact decimal value of the double, rounded to one decimal with a
    // half rounded up (printf alone would round a half to even).
    char exact[512];
    std::snprintf(exact, sizeof exact, "%.400f", share);
    std::string digits(exact);
    const std::size_t point = digits.find('.');
    // This keeps the integer part, the point and one decimal, and the next digit decides the
    // rounding: 12.25 is cut to "12.2", and its next digit 5 rounds it to "12.3".
    std::string out = digits.substr(0, point + 2);
    if (point + 2 < digits.size() && digits[point + 2] >= '5') {
        std::size_t i = out.size();
        // The carry moves leftwards, skipping the point: each 9 becomes 0 and the first other
        // digit is raised. "99.9" turns into "00.0" and then gains a leading 1 as "100.0".
        for (;;) {
            if (i == 0) {
                out.insert(out.begin(), '1');
                break;
            }
            --i;
            if (out[i] == '.')
                continue;
            // For a negative share the carry stops at the sign and the new 1 goes after it, so
            // -9.96 becomes "-10.0%".
            if (out[i] == '-') {
                out.insert(out.begin() + std::ptrdiff_t(i) + 1, '1');
                break;
            }
            if (out[i] != '9') {
                ++out[i];
                break;
            }
            out[i] = '0';
        }
    }
    return out + '%';
}

// The table ends with a TOTAL row and a SHARE row giving each category's percentage of all lines.
// SHARE's last cell is 100.0%, or 0.0% when there are no lines.
Lines breakdownTextLines(const RunResults &results)
{
    std::vector<Row> rows;
    Row header = concat({"File Name"}, categoryTitles());
    header.emplace_back("Total Lines");
    // Rows are named as in the report above: by file name, or with several
    // folders by folder label and path.
    const bool several = results.inputs.size() > 1;
    for (const FileEntry &f : results.files) {
        Row row = concat({visibleText(several ? displayPath(results, f) : f.name)}, categoryCells(categoriesOf(f)));
        row.push_back(number(f.counts.total()));
        rows.push_back(std::move(row));
    }
    // TOTAL is built from the category sums, while each file row's last cell is its own
    // counts.total().
    const CategoryCounts total = categoryTotals(results);
    const std::int64_t all = total.codeSum() + total.commentSum();
    Row totalRow = concat({std::string(counting::kTotalLabel)}, categoryCells(total));
    totalRow.push_back(number(all));
    rows.push_back(std::move(totalRow));
    Row share{"SHARE"};
    for (int i = 0; i < kCategoryCount; ++i)
        share.push_back(percentText(total.lines(Category(i)), all));
    share.push_back(percentText(all, all));
    rows.push_back(share);

    Lines table = ruledTable(header, rows);
    // A copy of the heading rule goes before the last two rows, setting TOTAL and SHARE apart from
    // the file rows.
    table.insert(table.end() - 2, table[1]);
    // The 17 dashes match the 17 characters of the heading.
    Lines lines{"", "LINES BY CATEGORY", "-----------------"};
    append(lines, std::move(table));
    return lines;
}

namespace {

const Row kMemberHeadings{"Owner", "Member", "Kind", "Code Lines", "Comment Lines", "Complexity", "Line", "File"};

} // namespace

Lines memberTextLines(const RunResults &results, const std::vector<MemberEntry> &members, std::size_t top)
{
    std::vector<Row> rows;
    const std::size_t n = shown(members.size(), top);
    for (std::size_t i = 0; i < n; ++i) {
        const counting::Member &m = *members[i].member;
        // Names from files and file names are shown with their control
        // characters made visible, as in the report, so none can break a line.
        rows.push_back({visibleText(members[i].owner()), visibleText(members[i].name()),
                        std::string(counting::memberKindName(m.kind)), number(m.code), number(m.comment),
                        number(m.complexity), number(m.firstLine),
                        visibleText(displayPath(results, *members[i].file))});
    }
    Lines table = ruledTable(kMemberHeadings, rows);
    table.emplace_back();
    // unlistedMembers counts members left out because a file lists at most kMaxListedMembers, and
    // the count line reports them.
    table.push_back(memberCountText(n, members.size(), unlistedMembers(results)));
    return table;
}

// Markdown names every file by displayPath, even with one input. The TOTAL row is set in bold
// throughout, while the SHARE row bolds only its label.
Lines breakdownMarkdownLines(const RunResults &results)
{
    Row headings = concat({"File"}, categoryTitles());
    headings.emplace_back("Total Lines");
    std::vector<bool> right(headings.size(), true);
    right[0] = false;
    std::vector<Row> rows;
    rows.reserve(results.files.size() + 2);
    for (const FileEntry &f : results.files) {
        Row row = concat({markdownText(displayPath(results, f))}, categoryCells(categoriesOf(f)));
        row.push_back(number(f.counts.total()));
        rows.push_back(std::move(row));
    }
    const CategoryCounts total = categoryTotals(results);
    const std::int64_t all = total.codeSum() + total.commentSum();
    Row totalRow{markdownBold(counting::kTotalLabel)};
    Row share{markdownBold("Share")};
    for (int i = 0; i < kCategoryCount; ++i) {
        totalRow.push_back(markdownBold(number(total.lines(Category(i)))));
        share.push_back(percentText(total.lines(Category(i)), all));
    }
    totalRow.push_back(markdownBold(number(all)));
    share.push_back(percentText(all, all));
    rows.push_back(totalRow);
    rows.push_back(share);
    Lines lines{"", "Lines by category:", ""};
    append(lines, markdownTable(headings, right, rows));
    return lines;
}

Lines memberMarkdownLines(const RunResults &results, const std::vector<MemberEntry> &members, std::size_t top)
{
    const std::size_t n = shown(members.size(), top);
    std::vector<Row> rows;
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const counting::Member &m = *members[i].member;
        rows.push_back({markdownText(members[i].owner()), markdownText(members[i].name()),
                        std::string(counting::memberKindName(m.kind)), number(m.code), number(m.comment),
                        number(m.complexity), number(m.firstLine),
                        markdownText(displayPath(results, *members[i].file))});
    }
    Lines lines = markdownTable(kMemberHeadings, {false, false, false, true, true, true, true, false}, rows);
    lines.emplace_back();
    lines.push_back(memberCountText(n, members.size(), unlistedMembers(results)));
    return lines;
}

// Groups of Folder kind are indented two spaces, and a copy of the rule goes before the last row,
// TOTAL.
Lines subtotalBreakdownTextLines(const Subtotals &s)
{
    std::vector<Row> rows;
    for (const Group &g : s.groups) {
        const std::string name = visibleText(g.name);
        rows.push_back(groupCategoryCells(g.kind == Group::Kind::Folder ? "  " + name : name, g.categories));
    }
    rows.push_back(groupCategoryCells(counting::kTotalLabel, s.categories));
    Lines table = ruledTable(subtotalHeadings(s.by), rows);
    table.insert(table.end() - 1, table[1]);
    // The underline matches the heading's character count, which includes the upper-cased group
    // heading after "LINES BY CATEGORY AND ".
    const std::string heading = "LINES BY CATEGORY AND " + asciiUpper(groupHeading(s.by));
    Lines lines{"", heading, std::string(characterCount(heading), '-')};
    append(lines, std::move(table));
    return lines;
}

Lines subtotalBreakdownMarkdownLines(const Subtotals &s)
{
    std::vector<Row> rows;
    for (const Group &g : s.groups)
        rows.push_back(groupCategoryCells(markdownText(g.name), g.categories));
    Row total = groupCategoryCells(counting::kTotalLabel, s.categories);
    // Every TOTAL cell, the label and the numbers alike, is set in bold.
    for (std::string &cell : total)
        cell = markdownBold(cell);
    rows.push_back(total);
    // One flag for the group name, one per category and one for Total Lines, matching
    // subtotalHeadings; only the name is left-aligned.
    std::vector<bool> right(std::size_t(kCategoryCount) + 2, true);
    right[0] = false;
    Lines lines{"", "Lines by category and " + asciiLower(groupHeading(s.by)) + ":", ""};
    append(lines, markdownTable(subtotalHeadings(s.by), right, rows));
    return lines;
}

Lines withSubtotalBreakdownCsv(const Subtotals &s, Lines subtotalCsv)
{
    // Row 0 is the header, then one row per group, then TOTAL.
    if (subtotalCsv.size() != s.groups.size() + 2)
        return subtotalCsv;
    // This is reached only when the lines are a header, one per group and TOTAL: with 3 groups, 5
    // lines. Any other count came back unchanged, so no fields land on the wrong row.
    subtotalCsv[0] += categoryCsvHeader();
    for (std::size_t i = 0; i < s.groups.size(); ++i)
        subtotalCsv[i + 1] += categoryFields(s.groups[i].categories);
    subtotalCsv.back() += categoryFields(s.categories);
    return subtotalCsv;
}

namespace {

// The member key of an object, made an object when it is not one.
json::Object &memberObject(json::Object &o, const std::string &key)
{
    // Any value under key that is not an object is replaced by an empty object, so callers can
    // insert into the reference returned.
    json::Value &v = o[key];
    if (!v.isObject())
        v = json::Object{};
    return v.object();
}

} // namespace

// Group breakdowns go into the group objects already in subtotals' groups array, matched to
// s.groups by index up to the shorter list; entries that are not objects are skipped. Without a
// groups array only the overall breakdown is added.
void addSubtotalBreakdownJson(const Subtotals &s, json::Object &root)
{
    json::Object &subtotals = memberObject(root, key::subtotals);
    json::Value &groups = subtotals[key::groups];
    if (groups.isArray()) {
        json::Array &list = groups.array();
        for (std::size_t i = 0; i < list.size() && i < s.groups.size(); ++i) {
            if (list[i].isObject())
                list[i].object().insert_or_assign(key::breakdown, categoriesJson(s.groups[i].categories));
        }
    }
    subtotals.insert_or_assign(key::breakdown, categoriesJson(s.categories));
}

Lines withBreakdownCsv(const RunResults &results, Lines classicCsv)
{
    // Empty input comes back unchanged; otherwise the header gains the category headings.
    if (classicCsv.empty())
        return classicCsv;
    classicCsv[0] += categoryCsvHeader();
    // Row 0 is the header, then one row per file, then TOTAL.
    for (std::size_t i = 0; i < results.files.size() && i + 1 < classicCsv.size(); ++i)
        classicCsv[i + 1] += categoryFields(categoriesOf(results.files[i]));
    // The last line, taken as TOTAL, gets the overall totals. File rows were matched by index, and
    // the loop stops before running past the available lines.
    classicCsv.back() += categoryFields(categoryTotals(results));
    return classicCsv;
}

Lines memberCsvLines(const RunResults &results, const std::vector<MemberEntry> &members, std::size_t top)
{
    // With several folders a last field names the member's, as in the
    // files' CSV.
    const bool several = results.inputs.size() > 1;
    // This follows the same Folder rule as the duplicate CSV: the extra column appears only with
    // more than one input, and the file is given as its relative path.
    Lines lines{std::string("Owner,Member,Kind,Code Lines,Comment Lines,Complexity,Line,File")
                + (several ? ",Folder" : "")};
    const std::size_t n = shown(members.size(), top);
    for (std::size_t i = 0; i < n; ++i) {
        const counting::Member &m = *members[i].member;
        Row fields{csvField(members[i].owner()),
                   csvField(members[i].name()),
                   csvField(counting::memberKindName(m.kind)),
                   number(m.code),
                   number(m.comment),
                   number(m.complexity),
                   number(m.firstLine),
                   csvField(members[i].file->relativePath)};
        if (several)
            fields.push_back(csvField(results.inputs.at(std::size_t(members[i].file->input)).path));
        lines.push_back(join(fields, ","));
    }
    return lines;
}

json::Object categoriesJson(const CategoryCounts &c)
{
    json::Object o;
    for (int i = 0; i < kCategoryCount; ++i) {
        // Each category, under its categoryKey, gets an object holding its code and comment lines.
        o.insert_or_assign(std::string(counting::categoryKey(Category(i))),
                           json::Object{{key::code, std::int64_t(c.code[std::size_t(i)])},
                                        {key::comment, std::int64_t(c.comment[std::size_t(i)])}});
    }
    return o;
}

void addBreakdownJson(const RunResults &results, json::Object &root)
{
    // The breakdown goes under totals, which is first made an empty object if it holds anything
    // other than an object.
    memberObject(root, key::totals).insert_or_assign(key::breakdown, categoriesJson(categoryTotals(results)));
}

void addMembersJson(const RunResults &results, const std::vector<MemberEntry> &members, std::size_t top,
                    json::Object &root)
{
    json::Array list;
    const std::size_t n = shown(members.size(), top);
    list.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const counting::Member &m = *members[i].member;
        list.emplace_back(json::Object{
            {key::owner, members[i].owner()},
            {key::name, members[i].name()},
            {key::kind, counting::memberKindName(m.kind)},
            {key::code, std::int64_t(m.code)},
            {key::comment, std::int64_t(m.comment)},
            {key::complexity, std::int64_t(m.complexity)},
            {key::line, std::int64_t(m.firstLine)},
            {key::relativePath, members[i].file->relativePath},
            {key::folder, results.inputs.at(std::size_t(members[i].file->input)).path},
        });
    }
    root.insert_or_assign(key::members, std::move(list));
    root.insert_or_assign(key::memberCount, std::int64_t(members.size()));
    // unlistedMembers is written only when above zero, so its absence means none were left out.
    // memberCount counts all members, not only the n listed.
    if (const std::int64_t unlisted = unlistedMembers(results); unlisted > 0)
        root.insert_or_assign(key::unlistedMembers, unlisted);
}

} // namespace report
