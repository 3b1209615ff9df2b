#pragma once
// The results of a whole run as the window and the report show them, and
// their machine-readable forms: CSV (RFC 4180 quoting, a header row, the
// TOTAL row last), Markdown and JSON.

#include "core/run/RunResults.h"
#include "output/Summary.h"

#include <QJsonObject>
#include <QStringList>

#include <memory>
#include <span>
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
QString summaryText(const RunResults &results, const QString &lineTerminator);

// One field quoted as RFC 4180 asks: only when it holds a comma, a quote,
// CR or LF; quotes inside are doubled. A field that a spreadsheet would take
// for a formula (it starts with '=', '+', '-', '@', TAB or CR) is quoted
// with an apostrophe before it, so it stays text.
QString csvField(const QString &field);
// With several inputs, each line ends with the file's input folder.
QStringList csvLines(const RunResults &results);
// A table of the files (named by relative path) with the TOTAL row in bold
// and a line with the number of files, for pasting where Markdown is read.
QStringList markdownLines(const RunResults &results);
// The results as a JSON object, and the writing of any such object.
// withFiles false leaves the "files" list empty, for a writer that makes
// each file's object as it writes it (fileJson).
QJsonObject resultsJson(const RunResults &results, bool withFiles = true);
QJsonObject fileJson(const RunResults &results, const FileEntry &f);
QStringList jsonText(const QJsonObject &root);

} // namespace report
