#pragma once
// The run by owner: for every class, module, interface or window (and a
// window's controls, each an owner of its events) its members, method code,
// summed and largest complexity, and the lines of its members that copy
// another's. Where a team decides what to refactor. Computations only; the
// formats are in output/OwnerFormats.

#include "core/analysis/Duplicates.h"
#include "core/run/RunResults.h"

#include <cstdint>
#include <string>
#include <vector>

namespace report {

struct OwnerEntry {
    std::string name;
    const FileEntry *file = nullptr; // where its first member is
    std::int64_t members = 0;
    std::int64_t methodCode = 0;     // its members' code lines
    std::int64_t complexity = 0;     // summed over its members
    std::int64_t largestComplexity = 0;
    // The code lines of its members that copy a member found before them
    // (the first member of every group of copies counts as the original).
    std::int64_t redundantLines = 0;
};

// Every owner of the run's members (its name, qualified by its manifest,
// in the file that holds it: an owner of the same name in another file is
// another owner), by method code, largest first; ties by members, then in
// the order found. copies, when given, fills in the
// redundant lines.
std::vector<OwnerEntry> ownerTable(const RunResults &results, const Duplicates *copies = nullptr);

} // namespace report
