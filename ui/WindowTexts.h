#pragma once
// The texts the main window shows around a run and a save, as Qt strings.

#include "output/Summary.h"
#include "ui/QtText.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace counting {

inline const QString kReadySummary = QStringLiteral("Ready to analyze XOJO project files...");
inline const QString kFolderChosenSummary =
    QStringLiteral("Folder selected. Click 'Analyze Code' to begin counting lines.");

} // namespace counting

namespace report {

inline const QString kSaveDialogTitle = QStringLiteral("Save Tallywick Results");
inline const QString kSuggestedFileName = QStringLiteral("Lines of Code.txt");
inline const QString kNoResultsMessage = QStringLiteral("No results to save. Please analyze a project first.");
inline const QString kSavedMessage = QStringLiteral("Results saved successfully to:");
inline const QString kSaveErrorPrefix = QStringLiteral("Error saving file: ");

// The date and time as the saved report's "Generated: " line shows them:
// the user's locale, date and time both in its long style.
inline QString generatedText(const QDateTime &when)
{
    return QLocale::system().toString(when, QLocale::LongFormat);
}

// "Results saved successfully to:", the terminator, the native path.
inline QString savedMessage(const QString &nativeFilePath, const QString &lineTerminator)
{
    return kSavedMessage + lineTerminator + nativeFilePath;
}

// "Error saving file: " and the system's reason, then the terminator and
// the native path of the file that was not saved.
inline QString saveErrorMessage(const QString &reason, const QString &nativeFilePath, const QString &lineTerminator)
{
    return kSaveErrorPrefix + reason + lineTerminator + nativeFilePath;
}

} // namespace report
