#pragma once
// The results of an analysis run in the shape the window and the report
// show them: one row of four texts per file, a separator row, the TOTAL row,
// and the summary text.

#include "core/run/RunResults.h"

#include <QString>
#include <QStringList>

namespace counting {

inline const QString kReadySummary = QStringLiteral("Ready to analyze XOJO project files...");
inline const QString kFolderChosenSummary =
    QStringLiteral("Folder selected. Click 'Analyze Code' to begin counting lines.");
inline const QString kNoFilesSummary = QStringLiteral("No XOJO files found in the selected directory.");
inline const QString kErrorSuffix = QStringLiteral(" (Error)");
inline const QString kTotalLabel = QStringLiteral("TOTAL");

struct ResultRow {
    QString name;
    // Where the file lies under the chosen folder, with '/' separators; empty
    // for the separator and TOTAL rows. Names repeat in real projects; the
    // path tells equal names apart.
    QString relativePath;
    qint64 code = 0;
    qint64 comment = 0;
    qint64 total = 0;
    bool separator = false;
    bool error = false;

    // The four cells: name, code lines, comment lines, total lines.
    QStringList cells() const;
};

// The text with every control character made visible, for the text report
// and messages, where a raw LF could fake a row and ESC could drive the
// terminal: "\n", "\r", "\t", "\xHH" for the other C0 and C1 controls and
// DEL, "\u{XXXX}" for line and paragraph separators and the bidirectional
// controls. Everything else stays as it is.
QString visibleText(const QString &text);

ResultRow countRow(const QString &fileName, const LineCounts &counts, const QString &relativePath = {});
ResultRow errorRow(const QString &fileName, const QString &relativePath = {});
ResultRow separatorRow();
ResultRow totalRow(const RunTotals &totals);

// The five-line summary after a run that found files, joined by eol.
QString completedSummary(qint64 filesProcessed, const RunTotals &totals, const QString &eol);

// The same five lines after a run the user stopped part-way, headed
// "Analysis Stopped": they describe the files counted until then.
QString stoppedSummary(qint64 filesProcessed, const RunTotals &totals, const QString &eol);

// The summary after a run that stopped because a folder could not be listed.
QString folderErrorSummary(const QString &folder, const QString &reason);
// The message box text for the same case.
QString folderErrorMessage(const QString &folder, const QString &reason, const QString &eol);

} // namespace counting
