#pragma once
// The structure of a run in the shapes people and scripts read it: lines by
// category per file and in total, and the members of every file, as
// column-aligned text, CSV and JSON. No window here: the command line and
// the Insights window share it.

#include "core/xojo/Structure.h"
#include "core/run/RunResults.h"
#include "core/analysis/Subtotals.h"

#include <cstdint>

#include <vector>

namespace report {

// Sum of the categories of every counted file.
counting::CategoryCounts categoryTotals(const RunResults &results);

// Members of the run counted but not listed.
std::int64_t unlistedMembers(const RunResults &results);


// One member with the file it is in.
struct MemberEntry {
    const counting::Member *member = nullptr;
    const FileEntry *file = nullptr;

    std::string_view name() const { return file->structure->name(*member); }
    const std::string &owner() const { return file->structure->owner(*member); }
};

enum class MemberOrder { Code, Complexity };

// Every member of the run, largest first: by code lines (then complexity)
// or by complexity (then code lines); ties keep file and line order. With
// top above 0, only the first top members are put in order (the rest follow
// in no particular order), which spares sorting a large run for its top few.
std::vector<MemberEntry> rankedMembers(const RunResults &results, MemberOrder order, std::size_t top = 0);






} // namespace report
