#pragma once
// The layout of the results report: a title, the time it was generated, the
// project folder, a column-aligned table of the result rows and the summary.
//
// Everything here is plain text work with no window behind it, so the main
// window, the tests and a command-line front end share it. Lengths and
// widths are counted in Unicode code points: a character outside the Basic
// Multilingual Plane (an emoji, say) counts once.

#include "output/Summary.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <filesystem>
#include <optional>
#include <vector>

class Pacer;

namespace report {

// The line end of the system the program runs on: CR LF on Windows, LF
// elsewhere.
#if defined(_WIN32)
inline constexpr const char *kPlatformLineEnd = "\r\n";
#else
inline constexpr const char *kPlatformLineEnd = "\n";
#endif

inline const QString kReportTitle = QStringLiteral("Tallywick - Code Line Counter Results");
inline const QString kTitleRule = QString(45, u'=');
inline const QString kGeneratedPrefix = QStringLiteral("Generated: ");
inline const QString kProjectPathPrefix = QStringLiteral("Project Path: ");
inline const QString kSummaryHeading = QStringLiteral("SUMMARY");
inline const QString kSummaryRule = QStringLiteral("-------");

// Starting widths of the four columns, before the longest cell raises them.
inline constexpr std::array<qint64, 4> kStartWidths{20, 10, 13, 11};
// Added to every column width after the longest cell has been found.
inline constexpr qint64 kColumnGap = 2;

// Number of Unicode code points in text. A lone surrogate counts as one.
qsizetype characterCount(QStringView text);

// text followed by spaces up to width characters; at least one space is
// always added and the text is never cut.
QString PadRight(const QString &text, qint64 width);
// text repeated count times; empty for a count of zero or below.
QString RepeatChar(const QString &text, qint64 count);

// A row's four cells as the report writes them: control characters in the
// file name made visible (see counting::visibleText), so no name can break
// a line of the report.
QStringList reportCells(const counting::ResultRow &row);

// W1..W4: each column's start value raised to its longest cell, plus the gap.
using ColumnWidths = std::array<qint64, 4>;
ColumnWidths columnWidths(const std::vector<counting::ResultRow> &rows, Pacer *pacer = nullptr);

QString headerLine(const ColumnWidths &widths);
QString dashRule(const ColumnWidths &widths);
// The last cell is written as it is, so a line ends right after its text.
QString rowLine(const QStringList &cells, const ColumnWidths &widths);

// What goes into a report.
struct ReportInput {
    std::vector<counting::ResultRow> rows;
    QString summary;                                    // written as it is
    std::optional<std::filesystem::path> projectFolder; // no "Project Path" line without one
    QString generated;                                  // rendered date and time
    QString lineTerminator = QStringLiteral("\n");
};

// The date and time as the "Generated: " line shows them: the user's locale,
// date and time both in its long style.
QString generatedText(const QDateTime &when);

// The report's lines without terminators; the last one is the summary,
// which may hold terminators of its own. Empty when the pacer asks to stop.
std::optional<QStringList> reportLines(const ReportInput &input, Pacer *pacer = nullptr);
// How the bytes of a name that are not UTF-8 are written: as U+FFFD for
// people (the report, Markdown), or as the very bytes (CSV), so that every
// name stays exact and distinct.
enum class NameBytes { Readable, Exact };
// A line as written to the file: UTF-8 (no byte-order mark) with the
// terminator after it.
QByteArray encodeLine(const QString &line, const QString &lineTerminator, NameBytes names = NameBytes::Readable);
// The whole report file.
std::optional<QByteArray> reportBytes(const ReportInput &input, Pacer *pacer = nullptr);

} // namespace report
