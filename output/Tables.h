#pragma once
// Tables beyond the report's own: column-aligned text in the report's style
// and GitHub-flavoured Markdown.

#include <QString>
#include <QStringList>

#include <vector>

namespace report {

// A heading line, a dash rule and one line per row. Each column is as wide
// as its heading or longest cell plus the report's gap; the last column is
// not padded, so a line ends right after its last text.
QStringList alignedTable(const QStringList &headings, const std::vector<QStringList> &rows);

// text with control characters made visible (counting::visibleText) and
// every character that Markdown could read as markup escaped by a
// backslash, so a name reads back as shown inside a table cell.
QString markdownText(const QString &text);
// **text**, for the TOTAL row.
QString markdownBold(const QString &text);
// A pipe table; cells are taken as they are (escape them first). Columns
// marked in rightAligned are aligned right.
QStringList markdownTable(const QStringList &headings, const std::vector<bool> &rightAligned,
                          const std::vector<QStringList> &rows);

// A signed difference: "+3", "-2" or "0".
QString signedNumber(qint64 value);

} // namespace report
