#pragma once
// The results of a whole run, and the machine-readable forms of them: CSV
// (RFC 4180 quoting, a header row, the TOTAL row last) and JSON.

#include "counting/FileCounter.h"
#include "counting/ProjectScanner.h"
#include "counting/Summary.h"

#include <QJsonObject>
#include <QStringList>

#include <memory>

#include <vector>

namespace report {

struct FileEntry {
    QString name;
    QString relativePath;
    counting::LineCounts counts;
    bool error = false;
    QString reason; // why the file could not be read
    // Where its lines sit, when the run asked for the structure pass.
    std::shared_ptr<const counting::FileStructure> structure;
    bool folder = false; // an error entry for a folder that could not be listed
};

struct RunResults {
    QString folder; // native path
    std::vector<FileEntry> files;
    counting::RunTotals totals;
    qint64 filesProcessed = 0; // every discovered file, vanished ones included
};

// Builds the results from discovered files and their outcomes (same order).
// A file that vanished gets no entry; one that failed gets an error entry.
RunResults collectResults(const QString &folder, const std::vector<counting::ProjectFile> &files,
                          const std::vector<counting::FileOutcome> &outcomes);

// The rows the main window shows for these results: one per file, then the
// separator and TOTAL rows (no rows at all when no file was found).
std::vector<counting::ResultRow> tableRows(const RunResults &results);
// The summary the main window shows after such a run.
QString summaryText(const RunResults &results, const QString &lineTerminator);

// One field quoted as RFC 4180 asks: only when it holds a comma, a quote,
// CR or LF; quotes inside are doubled.
QString csvField(const QString &field);
QStringList csvLines(const RunResults &results);
QStringList jsonLines(const RunResults &results);
// The object jsonLines writes, and the writing of any such object.
QJsonObject resultsJson(const RunResults &results);
QStringList jsonText(const QJsonObject &root);

} // namespace report
