/*
 * Builds one row per owner from every counted member. A map from file and owner name to row index
 * gives rows in the order owners are first met, and each member adds its counts to its row. When
 * copy groups are given, the later members of each group charge their code to their owners as
 * redundant lines. The rows are then ordered by method code.
 */
#include "core/analysis/Owners.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace report {

std::vector<OwnerEntry> ownerTable(const RunResults &results, const Duplicates *copies)
{
    std::vector<OwnerEntry> owners;
    // An owner is its name in the file that holds it: two classes App in
    // two projects are two owners (a class, module or window is one file).
    std::map<std::pair<const FileEntry *, std::string>, std::size_t, std::less<>> index;
    // Filled only when copies is given; it maps a member's address to its owner's row so
    // copy-group members can find their owner.
    std::unordered_map<const counting::Member *, std::size_t> ownerOf;
    for (const FileEntry &f : results.files) {
        if (!f.structure)
            continue;
        for (const counting::Member &m : f.structure->members) {
            const std::string &name = f.structure->owner(m);
            const auto [at, added] = index.try_emplace({&f, name}, owners.size());
            if (added) {
                owners.emplace_back();
                owners.back().name = name;
                owners.back().file = &f;
            }
            OwnerEntry &o = owners[at->second];
            ++o.members;
            o.methodCode += m.code;
            o.complexity += m.complexity;
            // Tracks the largest single member complexity, next to the sum kept above.
            o.largestComplexity = std::max<std::int64_t>(o.largestComplexity, m.complexity);
            if (copies)
                ownerOf.emplace(&m, at->second);
        }
    }
    if (copies) {
        for (const DuplicateGroup &g : copies->groups) {
            // Starts at 1: the first member of each group counts as the original and adds nothing.
            // A group of three 20-line members charges 20 each to the owners of the second and
            // third.
            for (std::size_t i = 1; i < g.members.size(); ++i) {
                // A copy-group member that is not among this run's members is skipped.
                if (const auto it = ownerOf.find(g.members[i].member); it != ownerOf.end())
                    owners[it->second].redundantLines += g.members[i].member->code;
            }
        }
    }
    // The sort is stable, so owners tied on method code and members keep the order they were
    // found.
    std::stable_sort(owners.begin(), owners.end(), [](const OwnerEntry &a, const OwnerEntry &b) {
        if (a.methodCode != b.methodCode)
            return a.methodCode > b.methodCode;
        return a.members > b.members;
    });
    return owners;
}

} // namespace report
