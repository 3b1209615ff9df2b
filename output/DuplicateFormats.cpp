/*
 * Turns a Duplicates result (groups of members alike but for names and literals) into report
 * sections as aligned text, Markdown, CSV and a JSON object. Text and Markdown share
 * kDuplicateHeadings and duplicateRows and differ only in their titles and in the escaping
 * function they pass. CSV builds its own fields through csvField and adds a Folder column when the
 * run has more than one input. Groups are numbered from 1 in the order d.groups holds them, and
 * every form reports the totals d.members, d.redundantLines and d.methodCode.
 */
#include "output/DuplicateFormats.h"
#include "output/JsonSchema.h"

#include "output/InsightFormats.h"
#include "output/ResultFormats.h"
#include "output/Tables.h"

namespace report {

namespace {

// Eight columns, in the order duplicateRows fills each row; the eight alignment flags in
// duplicateMarkdownLines follow the same order.
const Row kDuplicateHeadings{"Group", "Redundant Lines", "Owner", "Member", "Kind", "Code Lines", "Line", "File"};

std::string heading(const Duplicates &d)
{
    return "COPIED CODE: MEMBERS OF " + number(d.minLines) + " OR MORE CODE LINES, ALIKE BUT FOR NAMES AND LITERALS";
}

// One row per member of every group, its group's number and redundant
// lines first; names and paths shown through shown (made visible, or
// escaped for Markdown).
std::vector<Row> duplicateRows(const RunResults &results, const Duplicates &d, std::string (*shown)(std::string_view))
{
    std::vector<Row> rows;
    for (std::size_t g = 0; g < d.groups.size(); ++g) {
        for (const MemberEntry &e : d.groups[g].members) {
            // Each member row repeats its group's number and redundant lines, so all rows of one
            // group agree in those two columns. e.member and e.file are dereferenced, so every
            // entry must point at both.
            rows.push_back({number(std::int64_t(g + 1)), number(d.groups[g].redundantLines()), shown(e.owner()), shown(e.name()),
                            std::string(counting::memberKindName(e.member->kind)), number(e.member->code),
                            number(e.member->firstLine), shown(displayPath(results, *e.file))});
        }
    }
    return rows;
}

std::string noneText(const Duplicates &d)
{
    return "No copied code: no two members of " + number(d.minLines)
        + " or more code lines are alike but for names and literals.";
}

} // namespace

std::string duplicateSummaryText(const Duplicates &d)
{
    // Only exactly one takes the singular: 0 gives "0 groups" and 1 gives "1 group".
    const auto plural = [](std::size_t n, std::string_view one, std::string_view many) {
        return std::to_string(n) + " " + std::string(n == 1 ? one : many);
    };
    // With 48 redundant lines in 923 lines of method code, percentText gives "5.2%"; with no
    // method code it gives "0.0%".
    return plural(d.groups.size(), "group", "groups") + ", " + plural(std::size_t(d.members), "member", "members") + ", "
        + plural(std::size_t(d.redundantLines), "redundant line", "redundant lines") + " ("
        + percentText(d.redundantLines, d.methodCode) + " of method code)";
}

Lines duplicateTextLines(const RunResults &results, const Duplicates &d)
{
    const std::string title = heading(d);
    // The rule under the title is as long as the title, counted by characterCount.
    Lines lines{title, std::string(characterCount(title), '-')};
    // With no groups the section is just the title, its rule and one sentence, with no table or
    // summary.
    if (d.groups.empty()) {
        lines.push_back(noneText(d));
        return lines;
    }
    append(lines, alignedTable(kDuplicateHeadings, duplicateRows(results, d, visibleText)));
    lines.emplace_back();
    lines.push_back(duplicateSummaryText(d));
    return lines;
}

Lines duplicateMarkdownLines(const RunResults &results, const Duplicates &d)
{
    Lines lines{"Copied code (members of " + number(d.minLines)
                    + " or more code lines, alike but for names and literals):",
                ""};
    if (d.groups.empty()) {
        lines.push_back(noneText(d));
        return lines;
    }
    // Right-aligned columns: Group, Redundant Lines, Code Lines and Line; names, kind and file
    // stay left.
    append(lines, markdownTable(kDuplicateHeadings, {true, true, false, false, false, true, true, false},
                                duplicateRows(results, d, markdownText)));
    lines.emplace_back();
    // Markdown ends the summary with a period; the text form does not.
    lines.push_back(duplicateSummaryText(d) + ".");
    return lines;
}

Lines duplicateCsvLines(const RunResults &results, const Duplicates &d)
{
    // The header and the rows test the same flag, so every line has the same field count: nine
    // with several inputs, eight with one.
    const bool several = results.inputs.size() > 1;
    Lines lines{std::string("Group,Redundant Lines,Owner,Member,Kind,Code Lines,Line,File") + (several ? ",Folder" : "")};
    for (std::size_t g = 0; g < d.groups.size(); ++g) {
        for (const MemberEntry &e : d.groups[g].members) {
            // Unlike the table forms, the file is given as its path relative to its input, with
            // that input's folder in a separate last field.
            Row fields{number(std::int64_t(g + 1)),
                       number(d.groups[g].redundantLines()),
                       csvField(e.owner()),
                       csvField(e.name()),
                       csvField(counting::memberKindName(e.member->kind)),
                       number(e.member->code),
                       number(e.member->firstLine),
                       csvField(e.file->relativePath)};
            if (several)
                fields.push_back(csvField(results.inputs.at(std::size_t(e.file->input)).path));
            lines.push_back(join(fields, ","));
        }
    }
    return lines;
}

// Unlike CSV, every member carries its folder whatever the number of inputs, and each group also
// gives its codeLines and redundantLines().
void addDuplicatesJson(const RunResults &results, const Duplicates &d, json::Object &root)
{
    json::Array groups;
    groups.reserve(d.groups.size());
    for (const DuplicateGroup &g : d.groups) {
        json::Array members;
        for (const MemberEntry &e : g.members) {
            members.emplace_back(json::Object{
                {key::owner, e.owner()},
                {key::name, e.name()},
                {key::kind, counting::memberKindName(e.member->kind)},
                {key::code, std::int64_t(e.member->code)},
                {key::line, std::int64_t(e.member->firstLine)},
                {key::relativePath, e.file->relativePath},
                {key::folder, results.inputs.at(std::size_t(e.file->input)).path},
            });
        }
        groups.emplace_back(json::Object{
            {key::codeLines, g.codeLines},
            {key::redundantLines, g.redundantLines()},
            {key::members, std::move(members)},
        });
    }
    // insert_or_assign replaces any "duplicates" value already in root.
    root.insert_or_assign(key::duplicates, json::Object{
                                            {key::minLines, d.minLines},
                                            {key::groups, std::move(groups)},
                                            {key::groupCount, std::int64_t(d.groups.size())},
                                            {key::members, d.members},
                                            {key::redundantLines, d.redundantLines},
                                            {key::methodCode, d.methodCode},
                                        });
}

} // namespace report
