/*
 * Turns a comparison between an earlier run and the current one into text, CSV, JSON and Markdown,
 * and reads an earlier run back from the JSON report it wrote. parseEarlierRun checks that
 * document step by step: the format version, the folder list, each file entry (path, whole counts,
 * folder index, no duplicates), an optional category breakdown and an optional review section. The
 * first problem ends the read with a sentence saying why. readEarlierRun loads the bytes with a
 * size limit and hands them to parseEarlierRun. The writers share the helpers in the anonymous
 * namespace, which build "before -> after (diff)" cells with an arrow chosen per format and a
 * TOTAL row made from the comparison's own totals.
 */
#include "output/ComparisonFormats.h"
#include "output/ReviewFormats.h"
#include "output/JsonSchema.h"

#include "core/walk/NativeFiles.h"
#include "core/walk/WholeFile.h"
#include "output/ReportLayout.h"
#include "output/ResultFormats.h"
#include "output/Tables.h"

#include <algorithm>
#include <cerrno>
#include <unordered_set>

namespace report {

namespace {

using counting::RunTotals;

// Whole numbers up to 2^53 survive a trip through a JSON double exactly;
// the counts of a run are never below 0.
constexpr std::int64_t kLargestExact = std::int64_t(1) << 53;

// Accepts only what wholeNumber yields and lies between 0 and 2^53. Anything else gives nothing,
// and every caller treats that as a missing or malformed count.
std::optional<std::int64_t> count(const json::Value &v)
{
    const std::optional<std::int64_t> n = v.wholeNumber();
    if (!n || *n < 0 || *n > kLargestExact)
        return std::nullopt;
    return n;
}

// The member of an object, or nothing when it is absent (null is a value).
const json::Value *member(const json::Object &o, std::string_view key)
{
    const auto it = o.find(key);
    return it == o.end() ? nullptr : &it->second;
}

// Fields are subtracted one by one and may go negative: code 10 before and 7 after gives -3.
// Callers pass RunTotals{} for an absent side, so an added file's difference equals its after
// counts.
RunTotals difference(const RunTotals &before, const RunTotals &after)
{
    return {after.code - before.code, after.comment - before.comment, after.lines - before.lines};
}

// "6 -> 8 (+2)"; an absent side shows as "-".
std::string changeText(const std::optional<RunTotals> &before, const std::optional<RunTotals> &after,
                       std::int64_t RunTotals::*field, std::string_view arrow)
{
    // An absent side is taken as 0 for the difference. An added file with 8 code lines has its
    // change computed as 8 - 0, while the before cell shows "-".
    const std::int64_t b = before ? (*before).*field : 0;
    const std::int64_t a = after ? (*after).*field : 0;
    return (before ? number(b) : "-") + std::string(arrow) + (after ? number(a) : "-") + " (" + signedNumber(a - b)
        + ')';
}

// Both sides are always present here, so no "-" appears; used for file counts, category rows and
// summary lines.
std::string countChange(std::int64_t before, std::int64_t after, std::string_view arrow)
{
    return number(before) + std::string(arrow) + number(after) + " (" + signedNumber(after - before) + ')';
}

// Cells come in the order code, comment, total, matching the last three headings of the file and
// group tables.
Row threeChanges(const std::optional<RunTotals> &before, const std::optional<RunTotals> &after,
                 std::string_view arrow)
{
    return {changeText(before, after, &RunTotals::code, arrow), changeText(before, after, &RunTotals::comment, arrow),
            changeText(before, after, &RunTotals::lines, arrow)};
}

// The renamed count is written only when it is non-zero. Example: "10 -> 12 (3 added, 1 removed, 2
// changed, 6 unchanged)".
std::string fileCountsLine(const Comparison &c, std::string_view arrow)
{
    return number(c.filesBefore) + std::string(arrow) + number(c.filesAfter) + " (" + number(c.added) + " added, "
        + number(c.removed) + " removed, " + number(c.changed) + " changed, "
        + (c.renamed ? number(c.renamed) + " renamed, " : std::string()) + number(c.unchanged) + " unchanged)";
}

// A file's path as a table shows it; a renamed one names its earlier path.
std::string shownWithRename(const FileChange &f, std::string shown)
{
    if (f.status == FileChange::Status::Renamed)
        shown += " (was " + f.previousPath + ")";
    return shown;
}

// The lines field is written under key::total, the same key parseEarlierRun reads a file's total
// from.
json::Object countsJson(const RunTotals &t)
{
    return {{key::code, std::int64_t(t.code)}, {key::comment, std::int64_t(t.comment)}, {key::total, std::int64_t(t.lines)}};
}

json::Value optionalCountsJson(const std::optional<RunTotals> &t)
{
    return t ? json::Value(countsJson(*t)) : json::Value();
}

// A group side is its line counts plus its file count, under key::files.
json::Object groupSideJson(const Group &g)
{
    json::Object o = countsJson(g.counts);
    o.insert_or_assign(key::files, std::int64_t(g.files));
    return o;
}

Row groupHeadings(GroupBy by)
{
    return {std::string(groupHeading(by)), "Files", "Code Lines", "Comment Lines", "Total Lines"};
}

// Five cells: the name, the change in files, then code, comment and total, matching groupHeadings.
Row groupChangeCells(std::string_view name, const GroupChange &g, std::string_view arrow)
{
    return concat({std::string(name), countChange(g.before.files, g.after.files, arrow)},
                  threeChanges(g.before.counts, g.after.counts, arrow));
}

// Builds a group from the run's totals so the TOTAL row goes through the same cell code as the
// group rows; both sides carry kTotalLabel as their name.
GroupChange totalChange(const Comparison &c)
{
    GroupChange t;
    t.before.name = t.after.name = counting::kTotalLabel;
    t.before.files = c.filesBefore;
    t.after.files = c.filesAfter;
    t.before.counts = c.before;
    t.after.counts = c.after;
    return t;
}

// Text reports use this plain ASCII arrow; Markdown uses the Unicode arrow below.
constexpr std::string_view kTextArrow = " -> ";
constexpr std::string_view kMarkdownArrow = " \u2192 ";

// One row per category index from 0 to kCategoryCount - 1, then a TOTAL row. That row's total
// column is code sum plus comment sum on each side.
std::vector<Row> categoryChangeRows(const counting::CategoryCounts &before, const counting::CategoryCounts &after,
                                    std::string_view arrow)
{
    std::vector<Row> rows;
    for (int i = 0; i < counting::kCategoryCount; ++i) {
        const auto c = counting::Category(i);
        const auto at = std::size_t(i);
        rows.push_back({std::string(counting::categoryTitle(c)), countChange(before.code[at], after.code[at], arrow),
                        countChange(before.comment[at], after.comment[at], arrow),
                        countChange(before.lines(c), after.lines(c), arrow)});
    }
    rows.push_back({std::string(counting::kTotalLabel), countChange(before.codeSum(), after.codeSum(), arrow),
                    countChange(before.commentSum(), after.commentSum(), arrow),
                    countChange(before.codeSum() + before.commentSum(), after.codeSum() + after.commentSum(), arrow)});
    return rows;
}

// Four columns for category rows and five for file rows; each must match the width of the rows
// built for it.
const Row kCategoryChangeHeadings{"Category", "Code Lines", "Comment Lines", "Total Lines"};
const Row kFileChangeHeadings{"File", "Status", "Code Lines", "Comment Lines", "Total Lines"};

// The last part of a '/'-separated path.
std::string_view lastPart(std::string_view path)
{
    // A path without a slash comes back whole; one ending in '/' gives an empty name.
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

// Unchanged, and any value outside the listed cases, reaches the final return and reads
// "unchanged".
std::string_view statusName(FileChange::Status status)
{
    switch (status) {
    case FileChange::Status::Added:
        return "added";
    case FileChange::Status::Removed:
        return "removed";
    case FileChange::Status::Changed:
        return "changed";
    case FileChange::Status::Renamed:
        return "renamed";
    case FileChange::Status::Unchanged:
        break;
    }
    return "unchanged";
}

std::optional<EarlierRun> parseEarlierRun(std::string_view text, std::string *error)
{
    // The reason is stored only when the caller passed somewhere to put it; the result is nothing
    // either way.
    auto fail = [&](const std::string &why) -> std::optional<EarlierRun> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    json::ParseError parseError;
    const std::optional<json::Value> doc = json::parse(text, &parseError);
    if (!doc)
        return fail("it is not JSON (" + parseError.what + " at byte " + std::to_string(parseError.offset) + ")");
    if (!doc->isObject())
        return fail("it is not the JSON output of tallywick-cli (no object at the top)");
    const json::Object &root = doc->toObject();

    // formatVersion is optional: a report without it is read as is. When present it must be 1 or
    // more and no newer than kJsonFormatVersion.
    if (const json::Value *version = member(root, key::formatVersion)) {
        const auto v = count(*version);
        if (!v || *v < 1)
            return fail("its formatVersion is not a whole number from 1 up");
        if (*v > kJsonFormatVersion)
            return fail("it was written in format " + number(*v) + " by a newer tallywick-cli; this one reads up to format "
                        + std::to_string(kJsonFormatVersion));
    }

    EarlierRun run;
    // The folder list comes from "folders" when it is an array of strings; a "folders" of another
    // type is refused. Without it, a single "folder" string is used, and if that is absent or not
    // text the list stays empty.
    const json::Value *folders = member(root, key::folders);
    if (folders && folders->isArray()) {
        for (const json::Value &f : folders->toArray()) {
            if (!f.isString())
                return fail("its \"folders\" list holds something other than text");
            run.folders.push_back(f.toString());
        }
    } else if (folders) {
        return fail("its \"folders\" is not a list");
    } else if (root.contains(key::folder) && (*doc)[key::folder].isString()) {
        run.folders.push_back((*doc)[key::folder].toString());
    }

    const json::Value &files = (*doc)[key::files];
    if (!files.isArray())
        return fail("it is not the JSON output of tallywick-cli (no \"files\" list)");
    const json::Array &list = files.toArray();
    std::unordered_set<std::string> seen;
    run.files.reserve(list.size());
    // Each entry must be an object with a non-empty relativePath and whole code, comment and total
    // counts. The first bad entry stops the read and is named by its index, as in "files[3] is not
    // an object".
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string where = "files[" + std::to_string(i) + "]";
        if (!list[i].isObject())
            return fail(where + " is not an object");
        const json::Value &o = list[i];
        EarlierFile f;
        const json::Value &rel = o[key::relativePath];
        if (!rel.isString() || rel.toString().empty())
            return fail(where + " has no \"relativePath\" text");
        f.relativePath = rel.toString();
        // Without a name string, the last part of the path stands in: "src/App.xojo_code" gives
        // "App.xojo_code".
        f.name = o[key::name].isString() ? o[key::name].toString() : std::string(lastPart(f.relativePath));
        const auto code = count(o[key::code]);
        const auto comment = count(o[key::comment]);
        const auto total = count(o[key::total]);
        if (!code || !comment || !total)
            return fail(where + " lacks a whole \"code\", \"comment\" or \"total\" count");
        f.counts = {*code, *comment, *total};
        const json::Value &folder = o[key::folder];
        // A folder index is looked up only when the run lists more than one folder; otherwise
        // f.input keeps its default. A folder missing from the list is refused.
        if (folder.isString() && run.folders.size() > 1) {
            const auto at = std::find(run.folders.begin(), run.folders.end(), folder.toString());
            if (at == run.folders.end())
                return fail(where + " names a folder that \"folders\" does not list");
            f.input = static_cast<int>(at - run.folders.begin());
        }
        f.project = o[key::project].toString();
        // Duplicates are found by the key comparisonKey builds from the folder index and path; the
        // second occurrence ends the read.
        const std::string k = comparisonKey(f.input, f.relativePath);
        if (!seen.insert(k).second)
            return fail("it lists '" + f.relativePath + "' twice");
        run.files.push_back(std::move(f));
    }
    const auto processed = count((*doc)[key::filesProcessed]);
    // A missing or invalid filesProcessed falls back to the number of file entries read.
    run.filesProcessed = processed ? *processed : static_cast<std::int64_t>(run.files.size());
    // Lines by category, when the run was written with them: all six with
    // whole counts, or none at all.
    const json::Value &breakdown = (*doc)[key::totals][key::breakdown];
    counting::CategoryCounts categories;
    // An empty or non-object breakdown is ignored. The loop stops at the first category without
    // both whole counts, and then no categories are kept, not even the ones already read.
    bool whole = breakdown.isObject() && !breakdown.toObject().empty();
    for (int i = 0; i < counting::kCategoryCount && whole; ++i) {
        const json::Value &c = breakdown[counting::categoryKey(counting::Category(i))];
        const auto code = count(c[key::code]);
        const auto comment = count(c[key::comment]);
        whole = code && comment;
        if (whole) {
            categories.code[std::size_t(i)] = *code;
            categories.comment[std::size_t(i)] = *comment;
        }
    }
    if (whole)
        run.categories = categories;
    // The review section is parsed from the whole document, and a failure passes its own reason
    // up. Its categories fill in only when the breakdown gave none.
    if (root.contains(key::review)) {
        std::string why;
        run.review = parseReviewBase(*doc, &why);
        if (!run.review)
            return fail(why);
        if (!run.categories)
            run.categories = run.review->categories;
    }
    return run;
}

// The size limit goes to readWholeFile, which reports when the input runs past it.
std::optional<EarlierRun> readEarlierRun(const std::string &path, std::string *error)
{
    // Read to the end whatever it is: a file, a pipe ("<(...)"), or "-" for
    // standard input.
    const counting::WholeFile file = counting::readWholeFile(
        path, static_cast<std::size_t>(kMaxEarlierRunBytes));
    if (!file.ok) {
        // The message is chosen in order: missing path, folder, too long, then the reader's own
        // error text.
        if (error) {
            *error = file.errorCode == ENOENT ? std::string("it does not exist")
                : file.folder                 ? std::string("it is a folder, not a regular file")
                : file.tooLong ? "it is longer than " + number(kMaxEarlierRunBytes) + " bytes, more than any report this reads"
                               : file.error;
        }
        return std::nullopt;
    }
    return parseEarlierRun(file.bytes, error);
}

// Paths pass through visibleText before they are shown, in the "Before:" line and in every table
// cell.
Lines comparisonTextLines(const Comparison &c, const ComparisonHeading &heading)
{
    Lines lines{"Tallywick - Code Line Count Comparison", std::string(kTitleRule),
                std::string(kGeneratedPrefix) + heading.generated, "Before: " + visibleText(c.earlierPath)};
    for (const std::string &path : heading.projectPaths)
        lines.push_back(std::string(kProjectPathPrefix) + visibleText(path));
    lines.emplace_back();

    std::vector<Row> rows;
    // Unchanged files are left out of the table; they still count in the summary's file line.
    for (const FileChange &f : c.files) {
        if (f.status != FileChange::Status::Unchanged)
            rows.push_back(concat({visibleText(shownWithRename(f, f.shownPath)), std::string(statusName(f.status))},
                                  threeChanges(f.before, f.after, kTextArrow)));
    }
    // Five empty cells, one per heading, come before the TOTAL row; the total has an empty status
    // cell.
    rows.push_back(Row(5));
    rows.push_back(concat({std::string(counting::kTotalLabel), ""}, threeChanges(c.before, c.after, kTextArrow)));
    append(lines, alignedTable(kFileChangeHeadings, rows));
    lines.emplace_back();

    // Group tables appear only when the comparison was grouped. Folder-kind groups are indented
    // two spaces under their parents in the list.
    if (c.by) {
        const std::string title = "CHANGES BY " + asciiUpper(groupHeading(*c.by));
        lines.push_back(title);
        // The rule under the title is as long as the title's character count, not its byte length.
        lines.push_back(std::string(characterCount(title), '-'));
        std::vector<Row> groupRows;
        for (const GroupChange &g : c.groups) {
            const std::string shown = visibleText(g.after.name);
            groupRows.push_back(
                groupChangeCells(g.after.kind == Group::Kind::Folder ? "  " + shown : shown, g, kTextArrow));
        }
        groupRows.push_back(Row(5));
        groupRows.push_back(groupChangeCells(counting::kTotalLabel, totalChange(c), kTextArrow));
        append(lines, alignedTable(groupHeadings(*c.by), groupRows));
        lines.emplace_back();
    }

    lines.emplace_back(kSummaryHeading);
    lines.emplace_back(kSummaryRule);
    lines.push_back("Files: " + fileCountsLine(c, kTextArrow));
    lines.push_back("Code Lines: " + countChange(c.before.code, c.after.code, kTextArrow));
    lines.push_back("Comment Lines: " + countChange(c.before.comment, c.after.comment, kTextArrow));
    lines.push_back("Total Lines: " + countChange(c.before.lines, c.after.lines, kTextArrow));
    return lines;
}

// With grouping, only group lines and a TOTAL line are written and the per-file lines are skipped.
Lines comparisonCsvLines(const Comparison &c, bool withFolder)
{
    // An absent side gives an empty cell, while the difference counts it as 0, so an added file's
    // diff equals its after counts.
    auto numbers = [](const std::optional<RunTotals> &before, const std::optional<RunTotals> &after) {
        const RunTotals d = difference(before.value_or(RunTotals{}), after.value_or(RunTotals{}));
        auto side = [](const std::optional<RunTotals> &t, std::int64_t RunTotals::*field) {
            return t ? number((*t).*field) : std::string();
        };
        return Row{side(before, &RunTotals::code),    side(after, &RunTotals::code),    number(d.code),
                   side(before, &RunTotals::comment), side(after, &RunTotals::comment), number(d.comment),
                   side(before, &RunTotals::lines),   side(after, &RunTotals::lines),   number(d.lines)};
    };
    const std::string countHeadings = "Code Before,Code After,Code Diff,Comment Before,Comment After,"
                                      "Comment Diff,Total Before,Total After,Total Diff";
    Lines lines;
    if (c.by) {
        // The first column's heading follows the grouping, and three file-count columns come
        // before the nine line-count columns.
        lines.push_back(std::string(groupHeading(*c.by)) + ",Files Before,Files After,Files Diff," + countHeadings);
        auto line = [&](std::string_view name, const GroupChange &g) {
            return join(concat({csvField(name), number(g.before.files), number(g.after.files),
                                number(g.after.files - g.before.files)},
                               numbers(g.before.counts, g.after.counts)),
                        ",");
        };
        for (const GroupChange &g : c.groups)
            lines.push_back(line(g.after.name, g));
        lines.push_back(line(counting::kTotalLabel, totalChange(c)));
        return lines;
    }
    // The folder column goes last, only when asked for.
    lines.push_back("Status,File Name,Relative Path," + countHeadings + (withFolder ? ",Folder" : ""));
    for (const FileChange &f : c.files) {
        Row cells = concat({std::string(statusName(f.status)), csvField(f.name), csvField(f.relativePath)},
                           numbers(f.before, f.after));
        if (withFolder)
            cells.push_back(csvField(f.folder));
        lines.push_back(join(cells, ","));
    }
    // The TOTAL row leaves status and path empty; with folders it also gets an empty last cell so
    // every row has the same column count.
    Row total = concat({"", std::string(counting::kTotalLabel), ""}, numbers(c.before, c.after));
    if (withFolder)
        total.emplace_back();
    lines.push_back(join(total, ","));
    return lines;
}

// Each file carries before and after, with a default value for an absent side, and a diff that
// counts an absent side as zero. Renamed files add their earlier path under key::from.
json::Object comparisonJson(const Comparison &c)
{
    json::Array files;
    files.reserve(c.files.size());
    for (const FileChange &f : c.files) {
        json::Object o{
            {key::name, f.name},
            {key::relativePath, f.relativePath},
            {key::folder, f.folder},
            {key::status, statusName(f.status)},
            {key::before, optionalCountsJson(f.before)},
            {key::after, optionalCountsJson(f.after)},
            {key::diff, countsJson(difference(f.before.value_or(RunTotals{}), f.after.value_or(RunTotals{})))},
        };
        if (f.status == FileChange::Status::Renamed)
            o.insert_or_assign(key::from, f.previousPath);
        files.emplace_back(std::move(o));
    }
    json::Object before = countsJson(c.before);
    before.insert_or_assign(key::files, std::int64_t(c.filesBefore));
    json::Object after = countsJson(c.after);
    after.insert_or_assign(key::files, std::int64_t(c.filesAfter));
    json::Object diff = countsJson(difference(c.before, c.after));
    // The file difference is after minus before and is negative when files were removed.
    diff.insert_or_assign(key::files, std::int64_t(c.filesAfter - c.filesBefore));
    json::Object o{
        {key::before, c.earlierPath},
        {key::files, std::move(files)},
        {key::totals, json::Object{{key::before, std::move(before)}, {key::after, std::move(after)}, {key::diff, std::move(diff)}}},
        {key::added, std::int64_t(c.added)},
        {key::removed, std::int64_t(c.removed)},
        {key::changed, std::int64_t(c.changed)},
        {key::unchanged, std::int64_t(c.unchanged)},
    };
    // Subtotals appear only for a grouped comparison, and the renamed count only when some file
    // was renamed.
    if (c.by) {
        json::Array groups;
        for (const GroupChange &g : c.groups) {
            json::Object d = countsJson(difference(g.before.counts, g.after.counts));
            d.insert_or_assign(key::files, std::int64_t(g.after.files - g.before.files));
            groups.emplace_back(json::Object{
                {key::name, g.after.name},
                {key::kind, groupKindName(g.after.kind)},
                {key::before, groupSideJson(g.before)},
                {key::after, groupSideJson(g.after)},
                {key::diff, std::move(d)},
            });
        }
        o.insert_or_assign(key::subtotals, json::Object{{key::by, groupByName(*c.by)}, {key::groups, std::move(groups)}});
    }
    if (c.renamed)
        o.insert_or_assign(key::renamed, std::int64_t(c.renamed));
    return o;
}

Lines categoryComparisonTextLines(const counting::CategoryCounts &before, const counting::CategoryCounts &after)
{
    Lines lines{"", "LINES BY CATEGORY", "-----------------"};
    append(lines, alignedTable(kCategoryChangeHeadings, categoryChangeRows(before, after, kTextArrow)));
    return lines;
}

// The last row is TOTAL and every one of its cells is bolded. The alignment flags are false for
// the category column and true for the three count columns.
Lines categoryComparisonMarkdownLines(const counting::CategoryCounts &before, const counting::CategoryCounts &after)
{
    std::vector<Row> rows = categoryChangeRows(before, after, kMarkdownArrow);
    for (std::string &cell : rows.back())
        cell = markdownBold(cell);
    Lines lines{"", "Lines by category:", ""};
    append(lines, markdownTable(kCategoryChangeHeadings, {false, true, true, true}, rows));
    return lines;
}

// Keyed by each category's JSON key; only code and comment are written per side, and there is no
// total entry.
json::Object categoryComparisonJson(const counting::CategoryCounts &before, const counting::CategoryCounts &after)
{
    json::Object o;
    for (int i = 0; i < counting::kCategoryCount; ++i) {
        const auto at = std::size_t(i);
        const auto side = [at](const counting::CategoryCounts &c) {
            return json::Object{{key::code, std::int64_t(c.code[at])}, {key::comment, std::int64_t(c.comment[at])}};
        };
        o.insert_or_assign(std::string(counting::categoryKey(counting::Category(i))),
                           json::Object{{key::before, side(before)}, {key::after, side(after)}});
    }
    return o;
}

// A grouped comparison puts the group table, ending in a bold TOTAL row, before the table of files
// that differ.
Lines comparisonMarkdownLines(const Comparison &c)
{
    Lines lines;
    const std::vector<bool> align{false, true, true, true, true};
    if (c.by) {
        std::vector<Row> rows;
        for (const GroupChange &g : c.groups)
            rows.push_back(groupChangeCells(markdownText(g.after.name), g, kMarkdownArrow));
        Row total = groupChangeCells(counting::kTotalLabel, totalChange(c), kMarkdownArrow);
        for (std::string &cell : total)
            cell = markdownBold(cell);
        rows.push_back(total);
        append(lines, markdownTable(groupHeadings(*c.by), align, rows));
        lines.emplace_back();
    }
    std::vector<Row> rows;
    for (const FileChange &f : c.files) {
        if (f.status != FileChange::Status::Unchanged)
            rows.push_back(concat({markdownText(shownWithRename(f, f.shownPath)), std::string(statusName(f.status))},
                                  threeChanges(f.before, f.after, kMarkdownArrow)));
    }
    Row total = concat({std::string(counting::kTotalLabel), ""}, threeChanges(c.before, c.after, kMarkdownArrow));
    // The empty status cell of the TOTAL row stays empty rather than being bolded.
    for (std::string &cell : total) {
        if (!cell.empty())
            cell = markdownBold(cell);
    }
    rows.push_back(total);
    append(lines, markdownTable(kFileChangeHeadings, {false, false, true, true, true}, rows));
    lines.emplace_back();
    lines.push_back("Files: " + fileCountsLine(c, kMarkdownArrow) + '.');
    return lines;
}

} // namespace report
