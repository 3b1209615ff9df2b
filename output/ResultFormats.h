#pragma once
// The results of a whole run as the window and the report show them, and
// their machine-readable forms: CSV (RFC 4180 quoting, a header row, the
// TOTAL row last), Markdown and JSON.

#include "core/run/RunResults.h"
#include "output/Json.h"
#include "output/Summary.h"

#include <string>
#include <string_view>
#include <vector>

namespace report {

// The version of the JSON layout; a reader refuses a newer one. Files from
// before the field existed read as version 1.
inline constexpr int kJsonFormatVersion = 1;

// The rows the main window shows for these results: one per file, then the
// separator and TOTAL rows (no rows at all when no file was found). With
// several inputs a row is named by displayPath.
std::vector<counting::ResultRow> tableRows(const RunResults &results);
// The summary the main window shows after such a run.
std::string summaryText(const RunResults &results, std::string_view lineTerminator);

// One field quoted as RFC 4180 asks: only when it holds a comma, a quote,
// CR or LF; quotes inside are doubled. A field that a spreadsheet would take
// for a formula (it starts with '=', '+', '-', '@', TAB or CR) is quoted
// with an apostrophe before it, so it stays text.
std::string csvField(std::string_view field);
// With several inputs, each line ends with the file's input folder.
Lines csvLines(const RunResults &results);
// A table of the files (named by relative path) with the TOTAL row in bold
// and a line with the number of files, for pasting where Markdown is read.
Lines markdownLines(const RunResults &results);
// The results as a JSON object without the list of files, which a writer
// makes one file's object (fileJson) at a time as it writes it.
json::Object resultsJson(const RunResults &results);
json::Object fileJson(const RunResults &results, const FileEntry &f);
// The lines of any JSON value as written.
Lines jsonText(const json::Value &root);

} // namespace report
