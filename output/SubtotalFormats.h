#pragma once
// Subtotals as people and scripts read them: a column-aligned table, CSV,
// JSON and Markdown.

#include "core/analysis/Subtotals.h"
#include "output/Json.h"
#include "output/Text.h"

namespace report {

// The subtotal section of the text report: a heading, a rule and a table
// with a TOTAL row; folders are indented under their input.
Lines subtotalTextLines(const Subtotals &s);
Lines subtotalCsvLines(const Subtotals &s);
json::Object subtotalJson(const Subtotals &s);
Lines subtotalMarkdownLines(const Subtotals &s);

} // namespace report
