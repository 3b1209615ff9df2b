#pragma once
// Copied code: members whose code is the same but for names and literals
// (equal fingerprints, see core/xojo/Fingerprint.h), gathered in groups.
// Computations only; the formats are in output/DuplicateFormats.

#include "core/analysis/Insights.h"
#include "core/run/RunResults.h"

#include <cstdint>
#include <vector>

namespace report {

// Members shorter than this many code lines are not looked at by default:
// short accessors repeat in every project and tell nothing.
inline constexpr std::int64_t kDefaultDuplicateMinLines = 10;

struct DuplicateGroup {
    std::vector<MemberEntry> members; // in file and line order
    std::int64_t codeLines = 0;       // of each member
    // The code lines of all members but one: what merging them would save.
    std::int64_t redundantLines() const { return codeLines * std::int64_t(members.size() - 1); }
};

struct Duplicates {
    std::int64_t minLines = kDefaultDuplicateMinLines;
    std::vector<DuplicateGroup> groups; // largest redundancy first
    std::int64_t members = 0;           // members in groups
    std::int64_t redundantLines = 0;
    std::int64_t methodCode = 0;        // code lines of the run's method code
};

// The groups of two or more members of at least minLines code lines with
// equal fingerprints, largest redundancy first (then by code lines, then
// in the order the first member was found). Memory grows with the members,
// not with the files' sizes.
Duplicates findDuplicates(const RunResults &results, std::int64_t minLines = kDefaultDuplicateMinLines);

// The share of method code that is redundant, in percent (0 with no method code).
double redundantShare(const Duplicates &d);

} // namespace report
