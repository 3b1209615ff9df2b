/*
 * Sums the per-file structure data of a run and ranks its members. Files without a structure add
 * nothing. rankedMembers gathers pointers to members and files inside the RunResults, so the
 * entries it returns stay valid only as long as that run does and while its lists do not change.
 */
#include "core/analysis/Insights.h"

#include <algorithm>

namespace report {

using counting::Category;

using counting::CategoryCounts;

using counting::kCategoryCount;

namespace {

} // namespace

CategoryCounts categoryTotals(const RunResults &results)
{
    CategoryCounts sum;
    for (const FileEntry &f : results.files) {
        // Adds the file's per-category line counts into the running sum.
        if (f.structure)
            sum += f.structure->categories;
    }
    return sum;
}

std::int64_t unlistedMembers(const RunResults &results)
{
    std::int64_t sum = 0;
    for (const FileEntry &f : results.files) {
        if (f.structure)
            sum += f.structure->unlistedMembers;
    }
    return sum;
}

std::vector<MemberEntry> rankedMembers(const RunResults &results, MemberOrder order, std::size_t top)
{
    std::vector<MemberEntry> all;
    for (const FileEntry &f : results.files) {
        if (!f.structure)
            continue;
        for (const counting::Member &m : f.structure->members)
            all.push_back({&m, &f});
    }
    // In Complexity order, complexity decides first and code lines break ties. In Code order, code
    // lines decide and complexity breaks ties.
    const auto larger = [order](const MemberEntry &a, const MemberEntry &b) {
        const auto &x = *a.member;
        const auto &y = *b.member;
        if (order == MemberOrder::Complexity && x.complexity != y.complexity)
            return x.complexity > y.complexity;
        if (x.code != y.code)
            return x.code > y.code;
        return x.complexity > y.complexity;
    };
    // A top of 0, or one that covers every member, falls back to a full stable sort of all
    // members.
    if (top == 0 || top >= all.size()) {
        std::stable_sort(all.begin(), all.end(), larger);
        return all;
    }
    // Members lie in their file's list and files in the run's, so their
    // addresses give list order for the ties.
    std::partial_sort(all.begin(), all.begin() + std::ptrdiff_t(top), all.end(),
                      [&larger](const MemberEntry &a, const MemberEntry &b) {
                          // partial_sort is not stable, so ties are broken explicitly: by file
                          // address first, then by member address within the same file.
                          if (larger(a, b))
                              return true;
                          if (larger(b, a))
                              return false;
                          return a.file != b.file ? std::less<>()(a.file, b.file) : std::less<>()(a.member, b.member);
                      });
    return all;
}

namespace {

} // namespace

} // namespace report
