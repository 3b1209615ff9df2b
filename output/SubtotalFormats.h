#pragma once
// Subtotals as people and scripts read them: a column-aligned table, CSV,
// JSON and Markdown.

#include "core/analysis/Subtotals.h"
#include <QJsonObject>
#include <QStringList>

namespace report {

// The subtotal section of the text report: a heading, a rule and a table
// with a TOTAL row; folders are indented under their input.
QStringList subtotalTextLines(const Subtotals &s);
QStringList subtotalCsvLines(const Subtotals &s);
QJsonObject subtotalJson(const Subtotals &s);
QStringList subtotalMarkdownLines(const Subtotals &s);

} // namespace report
