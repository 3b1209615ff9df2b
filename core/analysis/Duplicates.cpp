/*
 * Finds copied members in one pass over the run's files and members, bucketing them by fingerprint
 * and code length into candidate groups in the order they are met. Only groups of two or more are
 * kept, with their members and redundant lines added to the totals, and these are then sorted.
 * Entries point into the RunResults, which must outlive the result.
 */
#include "core/analysis/Duplicates.h"

#include <algorithm>
#include <unordered_map>

namespace report {

Duplicates findDuplicates(const RunResults &results, std::int64_t minLines)
{
    Duplicates d;
    d.minLines = minLines;
    // methodCode is the run's method code lines, the base that redundantShare divides by.
    d.methodCode = categoryTotals(results).code[std::size_t(counting::Category::MethodCode)];
    // Members by fingerprint and length, in the order they were found.
    struct Key {
        std::uint64_t fingerprint;
        std::int64_t code;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        // The hash mixes fingerprint and length by xor; equal hashes still compare both fields
        // through operator==.
        std::size_t operator()(const Key &k) const { return std::size_t(k.fingerprint ^ std::uint64_t(k.code)); }
    };
    std::unordered_map<Key, std::size_t, KeyHash> groupOf;
    std::vector<DuplicateGroup> candidates;
    for (const FileEntry &f : results.files) {
        if (!f.structure)
            continue;
        for (const counting::Member &m : f.structure->members) {
            // Even with minLines at 0, members without code lines are skipped.
            if (m.code < minLines || m.code == 0)
                continue;
            // try_emplace takes the next candidate index only for a new key, so every member of
            // one key lands in one group, in the order found.
            const auto [at, added] = groupOf.try_emplace(Key{m.fingerprint, m.code}, candidates.size());
            if (added) {
                candidates.emplace_back();
                candidates.back().codeLines = m.code;
            }
            candidates[at->second].members.push_back({&m, &f});
        }
    }
    for (DuplicateGroup &g : candidates) {
        if (g.members.size() < 2)
            continue;
        d.members += std::int64_t(g.members.size());
        // For example, three members of 12 code lines each add 24 redundant lines.
        d.redundantLines += g.redundantLines();
        d.groups.push_back(std::move(g));
    }
    // The sort is stable, so groups tied on both keys keep the order of their first member.
    std::stable_sort(d.groups.begin(), d.groups.end(), [](const DuplicateGroup &a, const DuplicateGroup &b) {
        if (a.redundantLines() != b.redundantLines())
            return a.redundantLines() > b.redundantLines();
        return a.codeLines > b.codeLines;
    });
    return d;
}

double redundantShare(const Duplicates &d)
{
    // For example, 30 redundant lines in 600 lines of method code give 5.0.
    return d.methodCode > 0 ? 100.0 * double(d.redundantLines) / double(d.methodCode) : 0.0;
}

} // namespace report
