/*
 * Turns one run's RunResults into the forms the program shows or writes: rows for the main
 * window's table, the summary text, CSV lines, Markdown lines and JSON objects. Each function
 * reads the results on its own and none keeps state between calls. With more than one input,
 * window rows take their names from displayPath and CSV lines gain a folder column. JSON comes in
 * two parts: resultsJson for the run as a whole and fileJson for one file, which the writer joins,
 * while jsonText turns any value into lines. All CSV quoting goes through csvField.
 */
#include "output/ResultFormats.h"
#include "output/JsonSchema.h"

#include "output/Tables.h"

namespace report {

std::vector<counting::ResultRow> tableRows(const RunResults &results)
{
    std::vector<counting::ResultRow> rows;
    // An empty run gives no rows at all, not even the separator and TOTAL rows.
    if (results.filesProcessed == 0)
        return rows;
    // One row per file, plus the separator and TOTAL rows.
    rows.reserve(results.files.size() + 2);
    const bool several = results.inputs.size() > 1;
    for (const FileEntry &f : results.files) {
        // With one input the bare file name is enough; with several, displayPath keeps files of
        // different folders apart.
        const std::string name = several ? displayPath(results, f) : f.name;
        rows.push_back(f.error ? counting::errorRow(name) : counting::countRow(name, f.counts));
    }
    rows.push_back(counting::separatorRow());
    rows.push_back(counting::totalRow(results.totals));
    return rows;
}

std::string summaryText(const RunResults &results, std::string_view lineTerminator)
{
    // No files: the fixed summary is returned, and lineTerminator goes unused.
    if (results.filesProcessed == 0)
        return std::string(counting::kNoFilesSummary);
    return counting::completedSummary(results.filesProcessed, results.totals, lineTerminator);
}

std::string csvField(std::string_view field)
{
    // A spreadsheet runs a cell that starts with one of these as a formula;
    // a leading apostrophe makes it text again.
    const bool formula = !field.empty()
        && (field[0] == '=' || field[0] == '+' || field[0] == '-' || field[0] == '@' || field[0] == '\t'
            || field[0] == '\r');
    // A plain field comes back as it is. Example: "a,b" becomes "a,b" in quotes, and =SUM(A1)
    // becomes '=SUM(A1) in quotes.
    if (!formula && field.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(field);
    std::string quoted = "\"";
    // The apostrophe goes inside the opening quote, so it is part of the cell's text.
    if (formula)
        quoted += '\'';
    for (const char c : field) {
        // A quote is written twice: say "hi" becomes "say ""hi""" in quotes.
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

Lines csvLines(const RunResults &results)
{
    Lines lines;
    lines.reserve(results.files.size() + 2);
    const bool several = results.inputs.size() > 1;
    // The header must match what the line lambda writes: six columns, or seven with several
    // inputs.
    lines.push_back(std::string("File Name,Relative Path,Code Lines,Comment Lines,Total Lines,Error")
                    + (several ? ",Folder" : ""));
    // Every line has the same six fields, plus the folder with several inputs, so each line fits
    // the header.
    auto line = [&](std::string_view name, std::string_view path, std::int64_t code, std::int64_t comment,
                    std::int64_t total, std::string_view error, std::string_view folder) {
        std::string out = csvField(name) + ',' + csvField(path) + ',' + number(code) + ',' + number(comment) + ','
            + number(total) + ',' + csvField(error);
        if (several)
            out += ',' + csvField(folder);
        return out;
    };
    // The folder comes from the file's input index; at() throws std::out_of_range if that index is
    // not within results.inputs.
    for (const FileEntry &f : results.files)
        lines.push_back(line(f.name, f.relativePath, f.counts.code, f.counts.comment, f.counts.total(), f.reason,
                             results.inputs.at(static_cast<std::size_t>(f.input)).path));
    // The TOTAL line leaves path, error and folder empty. Its total is totals.lines, while file
    // lines use counts.total().
    lines.push_back(
        line(counting::kTotalLabel, {}, results.totals.code, results.totals.comment, results.totals.lines, {}, {}));
    return lines;
}

json::Object fileJson(const RunResults &results, const FileEntry &f)
{
    // The error key is always present. The reason and estimated keys are added only when set, so a
    // reader must treat their absence as no reason and not estimated.
    json::Object o{
        {key::name, f.name},
        {key::relativePath, f.relativePath},
        {key::folder, results.inputs.at(static_cast<std::size_t>(f.input)).path},
        {key::code, std::int64_t(f.counts.code)},
        {key::comment, std::int64_t(f.counts.comment)},
        {key::total, std::int64_t(f.counts.total())},
        {key::error, f.error},
    };
    if (f.error)
        o.insert_or_assign(key::reason, f.reason);
    if (f.estimated)
        o.insert_or_assign(key::estimated, true);
    return o;
}

json::Object resultsJson(const RunResults &results)
{
    // Folder paths appear in the order of results.inputs.
    json::Array folders;
    for (const RunInput &input : results.inputs)
        folders.emplace_back(input.path);
    return json::Object{
        {key::formatVersion, kJsonFormatVersion},
        {key::folder, results.folder},
        {key::folders, std::move(folders)},
        {key::totals,
         json::Object{{key::code, std::int64_t(results.totals.code)},
                      {key::comment, std::int64_t(results.totals.comment)},
                      {key::total, std::int64_t(results.totals.lines)}}},
        {key::filesProcessed, std::int64_t(results.filesProcessed)},
    };
}

Lines markdownLines(const RunResults &results)
{
    // An empty run gives a single line, the no-files summary, and no table.
    if (results.filesProcessed == 0)
        return {std::string(counting::kNoFilesSummary)};
    std::vector<Row> rows;
    rows.reserve(results.files.size() + 1);
    for (const FileEntry &f : results.files) {
        // Unlike tableRows, Markdown names every file by displayPath even with one input. A file
        // with an error gets the error suffix but still shows its counts.
        const std::string name = displayPath(results, f) + std::string(f.error ? counting::kErrorSuffix : "");
        rows.push_back({markdownText(name), number(f.counts.code), number(f.counts.comment), number(f.counts.total())});
    }
    rows.push_back({markdownBold(counting::kTotalLabel), markdownBold(number(results.totals.code)),
                    markdownBold(number(results.totals.comment)), markdownBold(number(results.totals.lines))});
    // The name column is left-aligned and the three number columns right-aligned.
    Lines lines = markdownTable({"File", "Code Lines", "Comment Lines", "Total Lines"}, {false, true, true, true}, rows);
    lines.emplace_back();
    lines.push_back("Files processed: " + number(results.filesProcessed));
    return lines;
}

Lines jsonText(const json::Value &root)
{
    Lines lines;
    // json::write hands over each line through the callback, in order.
    json::write(root, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

} // namespace report
