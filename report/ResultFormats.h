#pragma once
// The results of a whole run, and the machine-readable forms of them: CSV
// (RFC 4180 quoting, a header row, the TOTAL row last) and JSON.

#include "counting/FileCounter.h"
#include "counting/ProjectScanner.h"
#include "counting/Summary.h"

#include <QJsonObject>
#include <QStringList>

#include <memory>
#include <span>
#include <vector>

namespace report {

struct FileEntry {
    QString name;
    QString relativePath; // from its own input folder, '/' separators
    int input = 0;        // index into RunResults::inputs
    counting::LineCounts counts;
    bool error = false;
    QString reason; // why the file could not be read
    // Where its lines sit, when the run asked for the structure pass.
    std::shared_ptr<const counting::FileStructure> structure;
    bool folder = false; // an error entry for a folder that could not be listed
};

// One folder (or single project file) named on the command line.
struct RunInput {
    QString path;  // native path of the folder, or of the single file
    QString label; // as the user wrote it, without trailing separators
    bool singleFile = false;
};

// The version of the JSON layout; a reader refuses a newer one. Files from
// before the field existed read as version 1.
inline constexpr int kJsonFormatVersion = 1;

struct RunResults {
    QString folder; // native path of the first input
    std::vector<RunInput> inputs;
    std::vector<FileEntry> files;
    counting::RunTotals totals;
    qint64 filesProcessed = 0; // every discovered file, vanished ones included
};

// Builds the results from discovered files and their outcomes (same order).
// A file that vanished gets no entry; one that failed gets an error entry.
RunResults collectResults(const QString &folder, const std::vector<counting::ProjectFile> &files,
                          const std::vector<counting::FileOutcome> &outcomes);
// Adds one more input's files and outcomes to results.
void appendInput(RunResults &results, const RunInput &input, std::span<const counting::ProjectFile> files,
                 std::span<const counting::FileOutcome> outcomes);

// How a file is named where files of several inputs meet: its relative path,
// after the input's label when there is more than one input.
QString displayPath(const RunResults &results, const FileEntry &file);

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
QJsonObject resultsJson(const RunResults &results);
QStringList jsonText(const QJsonObject &root);

} // namespace report
