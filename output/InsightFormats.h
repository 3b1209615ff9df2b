#pragma once
// The structure of a run in the shapes people and scripts read it: lines by
// category per file and in total, and the members of every file, as
// column-aligned text, Markdown, CSV and JSON.

#include "core/analysis/Insights.h"
#include "output/Json.h"
#include "output/Text.h"

#include <cstdint>
#include <string>

namespace report {

// "1 member", "12 members", "3 of 12 members"; with members left unlisted
// (a file lists at most kMaxListedMembers), a note of how many.
std::string memberCountText(std::size_t shown, std::size_t all, std::int64_t unlisted = 0);
// "41.2%": part of whole with one decimal, a half rounded up; "0.0%" when
// whole is 0.
std::string percentText(std::int64_t part, std::int64_t whole);
// Lines by category, one row per file then TOTAL and the share of each
// category, column-aligned, under a heading. Files without a structure
// (unreadable ones) show zeros.
Lines breakdownTextLines(const RunResults &results);
// The member table, column-aligned; at most top rows (0: all), with a last
// line that says how many of how many members are shown.
Lines memberTextLines(const RunResults &results, const std::vector<MemberEntry> &members, std::size_t top);
// The same two tables as GitHub-flavoured Markdown: files named by their
// path (with several folders, by folder and path), names escaped. Tables
// that follow other output start with a blank line, as the text ones do.
Lines breakdownMarkdownLines(const RunResults &results);
Lines memberMarkdownLines(const RunResults &results, const std::vector<MemberEntry> &members, std::size_t top);
// The lines by category of each subtotal group and in total, as text (under
// a heading, folders indented as in the subtotal table) and as Markdown.
Lines subtotalBreakdownTextLines(const Subtotals &s);
Lines subtotalBreakdownMarkdownLines(const Subtotals &s);
// The subtotal CSV with two fields per category appended to its header,
// every group row and the TOTAL row.
Lines withSubtotalBreakdownCsv(const Subtotals &s, Lines subtotalCsv);
// Adds "breakdown" to every group of root's "subtotals".
void addSubtotalBreakdownJson(const Subtotals &s, json::Object &root);
// The classic CSV lines with two fields per category (code, comment)
// appended to the header, every file row and the TOTAL row.
Lines withBreakdownCsv(const RunResults &results, Lines classicCsv);
Lines memberCsvLines(const RunResults &results, const std::vector<MemberEntry> &members, std::size_t top);
// {"method": {"code": n, "comment": m}, ...}
json::Object categoriesJson(const counting::CategoryCounts &c);
// Adds "breakdown" to "totals" (each file's is made with the file, by
// the writer of the list of files).
void addBreakdownJson(const RunResults &results, json::Object &root);
// Adds "members" (at most top, 0: all) and "memberCount", and
// "unlistedMembers" when a file had more than it lists.
void addMembersJson(const RunResults &results, const std::vector<MemberEntry> &members, std::size_t top,
                    json::Object &root);

} // namespace report
