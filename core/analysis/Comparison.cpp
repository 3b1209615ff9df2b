/*
 * Builds the file-by-file comparison of this run with an earlier one read back from its JSON.
 * Files are keyed by input position and relative path. Each current file becomes Added, Changed or
 * Unchanged, and the earlier files left unmatched follow as Removed. When a grouping is given, the
 * group subtotals of both sides are laid side by side. markRenames runs later on a finished
 * Comparison and folds each removed and added pair that a Review found renamed into one Renamed
 * entry.
 */
#include "core/analysis/Comparison.h"

#include <algorithm>
#include <unordered_map>

namespace report {

using counting::RunTotals;

std::string comparisonKey(int input, const std::string &relativePath)
{
    // The input index comes before the path, so one relative path under two inputs gives two keys,
    // e.g. 0:App.xojo_code and 1:App.xojo_code.
    return std::to_string(input) + ':' + relativePath;
}

Comparison compareRuns(const EarlierRun &earlier, const RunResults &now, const Grouping *grouping)
{
    Comparison c;
    c.filesBefore = earlier.filesProcessed;
    c.filesAfter = now.filesProcessed;
    // Labels are added only when either run had more than one input; with one input on both sides,
    // shownPath is the bare relative path.
    const bool several = now.inputs.size() > 1 || earlier.folders.size() > 1;
    auto shown = [&](int input, const std::string &relativePath) -> std::string {
        if (!several)
            return relativePath;
        // An earlier file's input may lie beyond this run's inputs. It is then named by its
        // 1-based position, e.g. input 2 shows as (folder 3)/path.
        if (input < static_cast<int>(now.inputs.size())) {
            const RunInput &in = now.inputs[static_cast<std::size_t>(input)];
            return in.singleFile ? in.label : in.label + '/' + relativePath;
        }
        return "(folder " + std::to_string(input + 1) + ")/" + relativePath;
    };

    std::unordered_map<std::string, std::size_t> before;
    for (std::size_t i = 0; i < earlier.files.size(); ++i) {
        // insert_or_assign keeps the last index when a key repeats in the earlier run, so earlier
        // copies of that key are never matched and end up Removed.
        before.insert_or_assign(comparisonKey(earlier.files[i].input, earlier.files[i].relativePath), i);
        // The before totals are summed from the earlier files, while the after totals are taken
        // whole from the run at the assignment below.
        c.before.code += earlier.files[i].counts.code;
        c.before.comment += earlier.files[i].counts.comment;
        c.before.lines += earlier.files[i].counts.lines;
    }
    std::vector<char> matched(earlier.files.size(), 0);
    for (const FileEntry &f : now.files) {
        FileChange change;
        change.name = f.name;
        change.relativePath = f.relativePath;
        change.shownPath = shown(f.input, f.relativePath);
        // at() throws std::out_of_range for a current file whose input this run does not have.
        change.folder = now.inputs.at(static_cast<std::size_t>(f.input)).path;
        RunTotals after;
        after.add(f.counts);
        change.after = after;
        const auto it = before.find(comparisonKey(f.input, f.relativePath));
        if (it == before.end()) {
            change.status = FileChange::Status::Added;
            ++c.added;
        } else {
            matched[it->second] = 1;
            change.before = earlier.files[it->second].counts;
            // Equality of all the totals, not of code alone, decides between Changed and
            // Unchanged.
            const bool same = *change.before == after;
            change.status = same ? FileChange::Status::Unchanged : FileChange::Status::Changed;
            ++(same ? c.unchanged : c.changed);
        }
        c.files.push_back(std::move(change));
    }
    c.after = now.totals;
    for (std::size_t i = 0; i < earlier.files.size(); ++i) {
        if (matched[i])
            continue;
        const EarlierFile &e = earlier.files[i];
        FileChange change;
        change.status = FileChange::Status::Removed;
        change.name = e.name;
        change.relativePath = e.relativePath;
        change.shownPath = shown(e.input, e.relativePath);
        // folder stays empty when the earlier file's input has no counterpart in this run.
        if (e.input < static_cast<int>(now.inputs.size()))
            change.folder = now.inputs[static_cast<std::size_t>(e.input)].path;
        change.before = e.counts;
        ++c.removed;
        c.files.push_back(std::move(change));
    }

    if (grouping) {
        c.by = grouping->by();
        GroupSet beforeSet = grouping->emptyGroups();
        for (const EarlierFile &e : earlier.files)
            grouping->add(beforeSet, e.input, e.relativePath, e.counts, e.project);
        GroupSet afterSet = grouping->emptyGroups();
        for (const FileEntry &f : now.files) {
            RunTotals counts;
            counts.add(f.counts);
            grouping->add(afterSet, f.input, f.relativePath, counts);
        }
        // Every group met on either side, in the order they are shown.
        for (const Group &g : beforeSet.groups)
            afterSet.find(g.kind, g.input, g.name);
        // The group list is copied, so ordering it for display leaves afterSet's own list as it
        // was for the lookups below.
        std::vector<Group> all = afterSet.groups;
        grouping->order(all);
        for (const Group &g : all) {
            GroupChange change;
            change.after = afterSet.find(g.kind, g.input, g.name);
            change.before = beforeSet.find(g.kind, g.input, g.name);
            c.groups.push_back(std::move(change));
        }
    }
    return c;
}

void markRenames(Comparison &c, const Review &review)
{
    for (const FileRename &rename : review.renames) {
        // A rename holds indices into the review's before and after file lists; the matching
        // entries here are then found by relative path alone, first match winning.
        const ReviewFile &was = review.before->files[std::size_t(rename.before)];
        const ReviewFile &now = review.after->files[std::size_t(rename.after)];
        const auto gone = std::find_if(c.files.begin(), c.files.end(), [&](const FileChange &f) {
            return f.status == FileChange::Status::Removed && f.relativePath == was.relativePath;
        });
        const auto added = std::find_if(c.files.begin(), c.files.end(), [&](const FileChange &f) {
            return f.status == FileChange::Status::Added && f.relativePath == now.relativePath;
        });
        // A pair whose Removed or Added entry is not present is skipped, and the counters stay as
        // they are.
        if (gone == c.files.end() || added == c.files.end())
            continue;
        added->status = FileChange::Status::Renamed;
        added->previousPath = gone->relativePath;
        added->before = gone->before;
        // The Removed entry is erased only after the Added one has been updated, since erasing
        // invalidates iterators at and after it.
        c.files.erase(gone);
        --c.added;
        --c.removed;
        ++c.renamed;
    }
}

} // namespace report
