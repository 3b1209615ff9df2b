#pragma once
// Writing the results report to a file, and the texts the user is shown.
//
// The report is written next to its target and moved into place when it is
// complete, so a save that fails part-way leaves whatever file was there
// before exactly as it was, and no half-written report behind. Where the
// folder does not allow a temporary file, the file is written in place; the
// earlier contents are kept in memory meanwhile and put back on failure.

#include "report/ReportLayout.h"

#include <QString>

class Pacer;

namespace report {

inline const QString kSaveDialogTitle = QStringLiteral("Save Tallywick Results");
inline const QString kSuggestedFileName = QStringLiteral("Lines of Code.txt");
inline const QString kNoResultsMessage = QStringLiteral("No results to save. Please analyze a project first.");
inline const QString kSavedMessage = QStringLiteral("Results saved successfully to:");
inline const QString kSaveErrorPrefix = QStringLiteral("Error saving file: ");

struct SaveOutcome {
    enum class Status {
        Saved,
        Failed,    // error says why; an earlier file is untouched
        Cancelled, // the pacer asked to stop; an earlier file is untouched
    };
    Status status = Status::Saved;
    QString error;
};

// Lays out the report and writes it to filePath, replacing any file there.
SaveOutcome saveReport(const QString &filePath, const ReportInput &input, Pacer *pacer = nullptr);
// Writes already laid-out lines (see reportLines) to filePath. The pacer is
// told after every line; when it asks to stop, nothing is left changed.
SaveOutcome writeReportLines(const QString &filePath, const QStringList &lines, const QString &lineTerminator,
                             Pacer *pacer = nullptr);

// "Results saved successfully to:", the terminator, the native path.
QString savedMessage(const QString &nativeFilePath, const QString &lineTerminator);
// "Error saving file: " and the system's reason.
QString saveErrorMessage(const QString &reason);

} // namespace report
