#pragma once
// Tables beyond the report's own: column-aligned text in the report's style
// and GitHub-flavoured Markdown.

#include "output/Text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace report {

using Row = std::vector<std::string>;

// The cells of a followed by those of b.
inline Row concat(Row a, const Row &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A heading line, a dash rule and one line per row. Each column is as wide
// as its heading or longest cell plus the report's gap; the last column is
// not padded, so a line ends right after its last text.
Lines alignedTable(const Row &headings, const std::vector<Row> &rows);

// text with control characters made visible (visibleText) and every
// character that Markdown could read as markup escaped by a backslash, so
// a name reads back as shown inside a table cell.
std::string markdownText(std::string_view text);
// **text**, for the TOTAL row.
std::string markdownBold(std::string_view text);
// A pipe table; cells are taken as they are (escape them first). Columns
// marked in rightAligned are aligned right.
Lines markdownTable(const Row &headings, const std::vector<bool> &rightAligned, const std::vector<Row> &rows);

// A signed difference: "+3", "-2" or "0".
std::string signedNumber(std::int64_t value);

} // namespace report
