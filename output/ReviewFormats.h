#pragma once
// A review of a change (core/analysis/Review) in the shapes its readers
// take it: a Markdown review for a pull request (a short verdict, the few
// largest changes, the full tables folded), column-aligned text, CSV (one
// row per member changed), JSON; GitHub's workflow commands and a SARIF
// log for annotations on the changed lines; and the base a later review
// compares with (the members of a run, kept in its JSON), written and
// read back.

#include "core/analysis/Review.h"
#include "output/Json.h"
#include "output/Text.h"

#include <optional>
#include <span>
#include <string>

namespace report {

// The "review" member of a run's JSON: what a later review needs of it.
json::Object reviewBaseJson(const ReviewSide &side);
// Reads it back from a run's JSON document; nothing, with error set, when
// the document has none (it was written without --review) or it is damaged.
std::optional<ReviewSide> parseReviewBase(const json::Value &document, std::string *error);

struct ReviewHeading {
    std::string base; // what the change is measured against, as given
    std::size_t top = 5; // the largest changes shown above the folds
};

// What a change did to method code apart from layout and metadata, in a
// line under a comparison of files: "Method code: 19 -> 34 (+15); layout and
// metadata: 7 -> 7 (0)." (Markdown: with arrows.)
std::string methodCodeSplitLine(const counting::CategoryCounts &before, const counting::CategoryCounts &after,
                                bool markdown);

// The verdict in one line: "method code +120 lines (+4.1 %), complexity +9,
// copied code +24 lines; layout and metadata +1,204 lines".
std::string reviewVerdict(const Review &r);

Lines reviewMarkdownLines(const Review &r, std::span<const GateResult> gates, const ReviewHeading &heading);
Lines reviewTextLines(const Review &r, std::span<const GateResult> gates, const ReviewHeading &heading);
Lines reviewCsvLines(const Review &r);
json::Object reviewJson(const Review &r, std::span<const GateResult> gates);

// Where a member is for an annotation: the path of its file from the
// repository's top (prefix: the folder's own path from there, with a
// trailing '/', or ""), and the line of its first code line. No line for
// a member of a project kept in XML or binary format, whose lines are not
// the file's.
struct AnnotationPlace {
    std::string path;
    std::optional<std::int64_t> line;
};
AnnotationPlace annotationPlace(const ReviewSide &side, const ReviewMember &m, const std::string &prefix);

// GitHub's workflow commands ("::error file=...,line=...,title=...::text"):
// an error on each member that tripped a gate, a notice on each of the
// largest growths (at most top).
Lines githubAnnotationLines(const Review &r, std::span<const GateResult> gates, const std::string &prefix,
                            std::size_t top);
// The same as a SARIF 2.1.0 log, for code scanning.
json::Object sarifJson(const Review &r, std::span<const GateResult> gates, const std::string &prefix,
                       std::size_t top, const std::string &version);

} // namespace report
