#pragma once
// Copied code in the shapes people and scripts read it: every group of
// members alike but for names and literals, with what merging each would
// save, as column-aligned text, Markdown, CSV and JSON.

#include "core/analysis/Duplicates.h"
#include "output/Json.h"
#include "output/Text.h"

namespace report {

// "3 groups, 7 members, 48 redundant lines (5.2% of method code)".
std::string duplicateSummaryText(const Duplicates &d);
// A heading, one row per member (its group's number first), and the summary.
Lines duplicateTextLines(const RunResults &results, const Duplicates &d);
Lines duplicateMarkdownLines(const RunResults &results, const Duplicates &d);
// One line per member: its group, the group's redundant lines, and the member.
Lines duplicateCsvLines(const RunResults &results, const Duplicates &d);
// Adds "duplicates" to root.
void addDuplicatesJson(const RunResults &results, const Duplicates &d, json::Object &root);

} // namespace report
