/*
 * Renders owner entries as a text table, a Markdown table, CSV rows and an "owners" array in a
 * JSON root. ownerCells fixes the column order that kOwnerHeadings names, and the text, Markdown
 * and CSV writers all share it; only the escaping of names and paths differs between them. Each
 * OwnerEntry's file pointer is dereferenced, and its input indexes results.inputs through at,
 * which throws on an out-of-range index.
 */
#include "output/OwnerFormats.h"
#include "output/JsonSchema.h"

#include "output/ResultFormats.h"
#include "output/Tables.h"

namespace report {

namespace {

// The order must match ownerCells and the Markdown alignment flags; the CSV header also comes from
// here.
const Row kOwnerHeadings{"Owner",      "Members",          "Method Code", "Complexity", "Largest Complexity",
                    "Redundant Lines", "File"};

// results is not used here. name and file arrive already escaped by the caller.
Row ownerCells(const RunResults &results, const OwnerEntry &o, std::string name, std::string file)
{
    (void)results;
    return {std::move(name),      number(o.members),        number(o.methodCode),  number(o.complexity),
            number(o.largestComplexity), number(o.redundantLines), std::move(file)};
}

// One row per owner, names and paths shown through shown (made visible,
// or escaped for Markdown).
std::vector<Row> ownerRows(const RunResults &results, const std::vector<OwnerEntry> &owners,
                           std::string (*shown)(std::string_view))
{
    std::vector<Row> rows;
    rows.reserve(owners.size());
    for (const OwnerEntry &o : owners)
        rows.push_back(ownerCells(results, o, shown(o.name), shown(displayPath(results, *o.file))));
    return rows;
}

// Gives "1 owner" for one and "owners" otherwise, so "0 owners" for none.
std::string ownerCountLine(std::size_t owners)
{
    return std::to_string(owners) + (owners == 1 ? " owner" : " owners");
}

} // namespace

Lines ownerTextLines(const RunResults &results, const std::vector<OwnerEntry> &owners)
{
    Lines lines{"OWNERS BY METHOD CODE", "---------------------"};
    append(lines, alignedTable(kOwnerHeadings, ownerRows(results, owners, visibleText)));
    lines.emplace_back();
    lines.push_back(ownerCountLine(owners.size()));
    return lines;
}

Lines ownerMarkdownLines(const RunResults &results, const std::vector<OwnerEntry> &owners)
{
    Lines lines{"Owners by method code:", ""};
    // There is one flag per heading, in kOwnerHeadings order: the five number columns are true,
    // Owner and File false.
    append(lines, markdownTable(kOwnerHeadings, {false, true, true, true, true, true, false},
                                ownerRows(results, owners, markdownText)));
    lines.emplace_back();
    lines.push_back(ownerCountLine(owners.size()) + ".");
    return lines;
}

Lines ownerCsvLines(const RunResults &results, const std::vector<OwnerEntry> &owners)
{
    // A Folder column is added only with several inputs, so a single-folder CSV keeps seven
    // columns. The CSV writes the raw relativePath, while text and Markdown use displayPath.
    const bool several = results.inputs.size() > 1;
    Lines lines{join(kOwnerHeadings, ",") + (several ? ",Folder" : "")};
    for (const OwnerEntry &o : owners) {
        Row row = ownerCells(results, o, csvField(o.name), csvField(o.file->relativePath));
        if (several)
            row.push_back(csvField(results.inputs.at(std::size_t(o.file->input)).path));
        lines.push_back(join(row, ","));
    }
    return lines;
}

// The JSON always carries the folder, even for a single input. insert_or_assign replaces any
// earlier "owners" key, and no owners gives an empty array.
void addOwnersJson(const RunResults &results, const std::vector<OwnerEntry> &owners, json::Object &root)
{
    json::Array list;
    list.reserve(owners.size());
    for (const OwnerEntry &o : owners) {
        list.emplace_back(json::Object{
            {key::name, o.name},
            {key::members, o.members},
            {key::methodCode, o.methodCode},
            {key::complexity, o.complexity},
            {key::largestComplexity, o.largestComplexity},
            {key::redundantLines, o.redundantLines},
            {key::relativePath, o.file->relativePath},
            {key::folder, results.inputs.at(std::size_t(o.file->input)).path},
        });
    }
    root.insert_or_assign(key::owners, std::move(list));
}

} // namespace report
