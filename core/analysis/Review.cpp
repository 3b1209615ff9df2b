/*
 * Reviews a change between two ReviewSides, each holding the files and members of one run.
 * reviewSide builds a side from a run and takes item ids from the project manifests. reviewChange
 * matches files by path, pairs the rest as renames, matches members in three passes with looser
 * keys, and derives the owner, copy and total changes. The Review points at both sides and into
 * their member lists, so both must outlive it unchanged. parseGate reads a condition and
 * checkGates judges each condition against a finished Review.
 */
#include "core/analysis/Review.h"

#include "core/analysis/Insights.h"
#include "core/xojo/ProjectManifest.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

namespace report {

using counting::Category;
using counting::CategoryCounts;

std::int64_t methodCodeLines(const CategoryCounts &c)
{
    // Method code is the code count of the MethodCode category alone.
    return c.code[std::size_t(Category::MethodCode)];
}

std::int64_t layoutAndMetadataLines(const CategoryCounts &c)
{
    // All lines, of every kind, in the Layout and Inspector categories.
    return c.lines(Category::Layout) + c.lines(Category::Inspector);
}

ReviewSide reviewSide(const RunResults &results, std::span<const ManifestMet> manifests)
{
    // Item ids are keyed by input and by the member path resolved against its manifest. The first
    // id met for a path wins, and zero ids or paths that resolve to nothing are dropped.
    std::map<std::pair<int, std::string>, std::uint64_t> ids;
    for (const ManifestMet &m : manifests) {
        if (!m.listing)
            continue;
        for (const counting::ManifestItem &item : m.listing->items) {
            std::string resolved = counting::resolveMember(m.relativePath, item.path);
            if (!resolved.empty() && item.id != 0)
                ids.try_emplace({m.input, std::move(resolved)}, item.id);
        }
    }
    ReviewSide side;
    side.filesProcessed = results.filesProcessed;
    side.categories = categoryTotals(results);
    for (const FileEntry &f : results.files) {
        // Folder entries are skipped, so side.files holds files only and member indices refer to
        // it.
        if (f.folder)
            continue;
        ReviewFile file;
        file.input = f.input;
        file.relativePath = f.relativePath;
        file.counts.add(f.counts);
        file.error = f.error;
        if (const auto id = ids.find({f.input, f.relativePath}); id != ids.end())
            file.itemId = id->second;
        // The index is taken before the push, so it is the new file's position in side.files,
        // which its members record.
        const int index = static_cast<int>(side.files.size());
        side.files.push_back(std::move(file));
        if (f.structure)
            addReviewMembers(side, *f.structure, index);
    }
    return side;
}

void addReviewMembers(ReviewSide &side, const counting::FileStructure &structure, int file)
{
    // Copies each member's identity (owner, name, kind, signature), its counts and its hashes.
    // Each one is tagged with the given file index, which must be that file's position in
    // side.files.
    for (const counting::Member &m : structure.members) {
        ReviewMember r;
        r.owner = structure.owner(m);
        r.name = std::string(structure.name(m));
        r.file = file;
        r.kind = m.kind;
        r.line = m.firstLine;
        r.code = m.code;
        r.comment = m.comment;
        r.complexity = m.complexity;
        r.signature = m.signature;
        r.codeHash = m.codeHash;
        r.fingerprint = m.fingerprint;
        side.members.push_back(std::move(r));
    }
}

std::int64_t Review::membersAdded() const
{
    // Counts over the finished member list; unchanged pairs are not in it, so they count nowhere.
    return std::count_if(members.begin(), members.end(), [](const MemberChange &m) { return m.status == MemberChange::Status::Added; });
}

std::int64_t Review::membersRemoved() const
{
    return std::count_if(members.begin(), members.end(), [](const MemberChange &m) { return m.status == MemberChange::Status::Removed; });
}

std::int64_t Review::membersChanged() const
{
    return std::count_if(members.begin(), members.end(), [](const MemberChange &m) { return m.status == MemberChange::Status::Changed; });
}

namespace {

std::string baseName(const std::string &path)
{
    // Gives the part after the last slash, or the whole path when there is none.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a file's members' code is, whatever its name: equal for a file
// moved without a change to its code. Zero for a file without members.
std::vector<std::uint64_t> contentKeys(const ReviewSide &side)
{
    // Each member contributes its code hash mixed with its multiplied signature, so a changed
    // signature changes the file's key.
    std::vector<std::vector<std::uint64_t>> hashes(side.files.size());
    for (const ReviewMember &m : side.members)
        hashes[std::size_t(m.file)].push_back(m.codeHash ^ (m.signature * 0x9E3779B97F4A7C15ull));
    std::vector<std::uint64_t> keys(side.files.size(), 0);
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        if (hashes[i].empty())
            continue;
        // Sorting makes the key independent of member order, so a file whose members were only
        // reordered keeps its key.
        std::sort(hashes[i].begin(), hashes[i].end());
        std::uint64_t k = 1469598103934665603ull;
        for (const std::uint64_t h : hashes[i])
            k = (k ^ h) * 1099511628211ull;
        // A result of zero is turned into 1, because zero stands for a file without members and
        // pairBy never pairs a zero key.
        keys[i] = k ? k : 1;
    }
    return keys;
}

// Pairs the files gone with the files new: by item id, then by content,
// then by a name that is unique among both.
std::vector<FileRename> pairRenames(const ReviewSide &before, const ReviewSide &after, std::vector<int> &gone,
                                    std::vector<int> &added)
{
    std::vector<FileRename> renames;
    // Buckets the still unpaired files by a key, skipping the key type's default value (0 for ids
    // and content keys, "" for names). A key is paired only when it has exactly one file on each
    // side with the same input. Paired files are then removed from gone and added, so later passes
    // see only the rest.
    const auto pairBy = [&](auto keyOfBefore, auto keyOfAfter, bool byItemId) {
        std::map<decltype(keyOfBefore(0)), std::vector<int>> goneBy, newBy;
        for (const int g : gone) {
            if (auto k = keyOfBefore(g); k != decltype(k){})
                goneBy[k].push_back(g);
        }
        for (const int a : added) {
            if (auto k = keyOfAfter(a); k != decltype(k){})
                newBy[k].push_back(a);
        }
        std::vector<char> goneTaken(before.files.size(), 0), newTaken(after.files.size(), 0);
        for (const auto &[k, gs] : goneBy) {
            const auto n = newBy.find(k);
            // Only a pairing with no other candidate on either side.
            if (gs.size() != 1 || n == newBy.end() || n->second.size() != 1)
                continue;
            // A match across different inputs is not a rename and is left for later passes.
            if (before.files[std::size_t(gs[0])].input != after.files[std::size_t(n->second[0])].input)
                continue;
            renames.push_back(FileRename{gs[0], n->second[0], byItemId});
            goneTaken[std::size_t(gs[0])] = 1;
            newTaken[std::size_t(n->second[0])] = 1;
        }
        std::erase_if(gone, [&](int g) { return goneTaken[std::size_t(g)] != 0; });
        std::erase_if(added, [&](int a) { return newTaken[std::size_t(a)] != 0; });
    };
    // Passes run from the strongest evidence to the weakest: item id, then member content, then
    // base name.
    pairBy([&](int g) { return before.files[std::size_t(g)].itemId; },
           [&](int a) { return after.files[std::size_t(a)].itemId; }, true);
    const std::vector<std::uint64_t> beforeKeys = contentKeys(before);
    const std::vector<std::uint64_t> afterKeys = contentKeys(after);
    pairBy([&](int g) { return beforeKeys[std::size_t(g)]; }, [&](int a) { return afterKeys[std::size_t(a)]; }, false);
    // For example, gone a/Foo.xojo_code and new b/Foo.xojo_code pair here only if no other
    // unpaired Foo.xojo_code exists on either side.
    pairBy([&](int g) { return baseName(before.files[std::size_t(g)].relativePath); },
           [&](int a) { return baseName(after.files[std::size_t(a)].relativePath); }, false);
    return renames;
}

using MemberKey = std::tuple<int, std::string, int, std::string, std::uint64_t>;

// Pairs the members left on both sides (before, after) whose key (without
// the file, or without the signature) is unique on each; keyOf is told
// whether the member is after the change.
template <typename KeyOf>
void pairUnique(std::vector<const ReviewMember *> &before, std::vector<const ReviewMember *> &after, KeyOf keyOf,
                std::vector<std::pair<const ReviewMember *, const ReviewMember *>> &pairs)
{
    // With either side empty there is nothing to pair, and the lists stay as they are.
    if (before.empty() || after.empty())
        return;
    using Key = decltype(keyOf(*before.front(), false));
    std::map<Key, std::vector<const ReviewMember *>> was, now;
    for (const ReviewMember *m : before)
        was[keyOf(*m, false)].push_back(m);
    for (const ReviewMember *m : after)
        now[keyOf(*m, true)].push_back(m);
    std::set<const ReviewMember *> paired;
    for (const auto &[k, ms] : was) {
        const auto it = now.find(k);
        // A key held by two or more members on either side is ambiguous; those members stay for
        // the next pass or remain unmatched.
        if (ms.size() != 1 || it == now.end() || it->second.size() != 1)
            continue;
        pairs.emplace_back(ms[0], it->second[0]);
        paired.insert(ms[0]);
        paired.insert(it->second[0]);
    }
    // Paired members leave both lists, so the caller's later passes and its Added and Removed
    // lists see only the rest.
    std::erase_if(before, [&](const ReviewMember *m) { return paired.contains(m); });
    std::erase_if(after, [&](const ReviewMember *m) { return paired.contains(m); });
}

bool differs(const ReviewMember &a, const ReviewMember &b)
{
    // A pair that differs in any of hash, code, comment, complexity or signature becomes Changed;
    // pairs equal in all of them are not reported.
    return a.codeHash != b.codeHash || a.code != b.code || a.comment != b.comment || a.complexity != b.complexity
        || a.signature != b.signature;
}

struct CopyGroup {
    std::int64_t codeLines = 0;
    std::vector<const ReviewMember *> members;
};

std::map<std::uint64_t, CopyGroup> copyGroups(const ReviewSide &side, std::int64_t minLines)
{
    std::map<std::uint64_t, CopyGroup> groups;
    for (const ReviewMember &m : side.members) {
        // Members with fingerprint 0 or fewer than minLines code lines are left out of every
        // group.
        if (m.fingerprint == 0 || m.code < minLines)
            continue;
        CopyGroup &g = groups[m.fingerprint];
        // Unlike findDuplicates, groups are keyed by fingerprint alone, so members of different
        // lengths share a group and codeLines is the longest of them.
        g.codeLines = std::max(g.codeLines, m.code);
        g.members.push_back(&m);
    }
    return groups;
}

std::int64_t redundant(const std::map<std::uint64_t, CopyGroup> &groups)
{
    std::int64_t n = 0;
    for (const auto &[f, g] : groups) {
        if (g.members.size() > 1)
            n += g.codeLines * std::int64_t(g.members.size() - 1);
    }
    return n;
}

} // namespace

Review reviewChange(const ReviewSide &before, const ReviewSide &after, std::int64_t minCopyLines)
{
    Review r;
    r.before = &before;
    r.after = &after;
    r.minCopyLines = minCopyLines;
    // Totals are summed from the side's files, the same way for both sides.
    const auto sum = [](const ReviewSide &side, counting::RunTotals &t) {
        for (const ReviewFile &f : side.files) {
            t.code += f.counts.code;
            t.comment += f.counts.comment;
            t.lines += f.counts.lines;
        }
    };
    sum(before, r.totalsBefore);
    sum(after, r.totalsAfter);
    r.methodCodeBefore = methodCodeLines(before.categories);
    r.methodCodeAfter = methodCodeLines(after.categories);
    r.layoutBefore = layoutAndMetadataLines(before.categories);
    r.layoutAfter = layoutAndMetadataLines(after.categories);
    for (const ReviewMember &m : before.members) {
        r.complexityBefore += m.complexity;
        r.largestComplexityBefore = std::max(r.largestComplexityBefore, m.complexity);
    }
    for (const ReviewMember &m : after.members) {
        r.complexityAfter += m.complexity;
        r.largestComplexityAfter = std::max(r.largestComplexityAfter, m.complexity);
    }

    // The files: by path, then the renames among the rest.
    std::map<std::pair<int, std::string>, int> beforeByPath;
    // emplace keeps the first file of a repeated input and path; a later one with that key can
    // only be matched as a rename.
    for (std::size_t i = 0; i < before.files.size(); ++i)
        beforeByPath.emplace(std::pair(before.files[i].input, before.files[i].relativePath), int(i));
    // -1 means the after file has no before file.
    std::vector<int> matchOf(after.files.size(), -1); // after file -> before file
    std::vector<char> beforeMatched(before.files.size(), 0);
    std::vector<int> gone, added;
    for (std::size_t i = 0; i < after.files.size(); ++i) {
        const auto it = beforeByPath.find({after.files[i].input, after.files[i].relativePath});
        if (it == beforeByPath.end()) {
            added.push_back(int(i));
            continue;
        }
        matchOf[i] = it->second;
        beforeMatched[std::size_t(it->second)] = 1;
    }
    for (std::size_t i = 0; i < before.files.size(); ++i)
        if (!beforeMatched[i])
            gone.push_back(int(i));
    // pairRenames removes each paired file from gone and added, so what remains is truly added or
    // removed.
    r.renames = pairRenames(before, after, gone, added);
    for (const FileRename &rename : r.renames)
        matchOf[std::size_t(rename.after)] = rename.before;
    // Counted after the pairing, so renamed files count as neither added nor removed.
    r.filesAdded = std::int64_t(added.size());
    r.filesRemoved = std::int64_t(gone.size());
    std::vector<char> renamed(after.files.size(), 0);
    for (const FileRename &rename : r.renames)
        renamed[std::size_t(rename.after)] = 1;
    for (std::size_t i = 0; i < after.files.size(); ++i) {
        using S = ReviewFileChange::Status;
        const int was = matchOf[i];
        const bool same = was >= 0 && before.files[std::size_t(was)].counts == after.files[i].counts;
        // filesChanged includes renamed files whose counts changed as well.
        if (was >= 0 && !same)
            ++r.filesChanged;
        // Renamed takes precedence over Unchanged and Changed, so a renamed file shows as Renamed
        // even when its counts changed.
        r.files.push_back({was < 0 ? S::Added : renamed[i] ? S::Renamed : same ? S::Unchanged : S::Changed, was, int(i)});
    }
    // Removed entries come after all after files and carry -1 as their after index.
    for (const int g : gone)
        r.files.push_back({ReviewFileChange::Status::Removed, g, -1});

    // The members: by their file (through renames), owner, kind, name and
    // signature; then those that moved to another file; then those whose
    // signature changed.
    const auto identity = [&](const ReviewMember &m, bool isAfter) {
        // Before members use their own file index. After members use their matched before file,
        // and unmatched ones are shifted past every before index, so they never equal a before
        // file; with 10 before files, unmatched after file 3 gives 13.
        if (!isAfter)
            return m.file;
        const int match = matchOf[std::size_t(m.file)];
        return match >= 0 ? match : int(before.files.size()) + m.file;
    };
    std::vector<const ReviewMember *> left, right;
    for (const ReviewMember &m : before.members)
        left.push_back(&m);
    for (const ReviewMember &m : after.members)
        right.push_back(&m);
    std::vector<std::pair<const ReviewMember *, const ReviewMember *>> pairs;
    {
        std::map<MemberKey, std::vector<const ReviewMember *>> waiting;
        for (const ReviewMember *m : left)
            waiting[MemberKey(identity(*m, false), m->owner, int(m->kind), m->name, m->signature)].push_back(m);
        // Reversing lets back() give the earliest member, so members sharing a full key, such as
        // overloads with equal signatures, pair in order.
        for (auto &[k, v] : waiting)
            std::reverse(v.begin(), v.end());
        std::vector<const ReviewMember *> unmatched;
        std::vector<char> taken(before.members.size(), 0);
        for (const ReviewMember *m : right) {
            auto it = waiting.find(MemberKey(identity(*m, true), m->owner, int(m->kind), m->name, m->signature));
            if (it == waiting.end() || it->second.empty()) {
                unmatched.push_back(m);
                continue;
            }
            pairs.emplace_back(it->second.back(), m);
            // The pointer's distance from the start of before.members is that member's index.
            taken[std::size_t(it->second.back() - before.members.data())] = 1;
            it->second.pop_back();
        }
        std::vector<const ReviewMember *> rest;
        for (const ReviewMember *m : left)
            if (!taken[std::size_t(m - before.members.data())])
                rest.push_back(m);
        left = std::move(rest);
        right = std::move(unmatched);
    }
    // Second pass, without the file: a member that moved to another file, unique by owner, kind,
    // name and signature on both sides.
    pairUnique(left, right, [](const ReviewMember &m, bool) { return std::tuple(m.owner, int(m.kind), m.name, m.signature); },
               pairs);
    // Third pass, without the signature: a member in the same file whose signature changed.
    pairUnique(left, right, [&](const ReviewMember &m, bool isAfter) {
        return std::tuple(identity(m, isAfter), m.owner, int(m.kind), m.name);
    }, pairs);
    // Only pairs that differ are reported; identical pairs drop out here.
    for (const auto &[b, a] : pairs) {
        if (differs(*b, *a))
            r.members.push_back(MemberChange{MemberChange::Status::Changed, b, a});
    }
    for (const ReviewMember *m : right)
        r.members.push_back(MemberChange{MemberChange::Status::Added, nullptr, m});
    for (const ReviewMember *m : left)
        r.members.push_back(MemberChange{MemberChange::Status::Removed, m, nullptr});
    // Ordered by the absolute codeDiff, then the absolute complexityDiff, largest first. The
    // stable sort keeps Changed, Added, Removed order among ties.
    std::stable_sort(r.members.begin(), r.members.end(), [](const MemberChange &x, const MemberChange &y) {
        const auto a = std::abs(x.codeDiff()), b = std::abs(y.codeDiff());
        if (a != b)
            return a > b;
        return std::abs(x.complexityDiff()) > std::abs(y.complexityDiff());
    });

    // The owners.
    std::map<std::string, OwnerChange> owners;
    for (const ReviewMember &m : before.members) {
        // Owners are keyed by name alone here, so same-named owners in different files are summed
        // together.
        OwnerChange &o = owners[m.owner];
        ++o.membersBefore;
        o.methodCodeBefore += m.code;
        o.complexityBefore += m.complexity;
    }
    for (const ReviewMember &m : after.members) {
        OwnerChange &o = owners[m.owner];
        ++o.membersAfter;
        o.methodCodeAfter += m.code;
        o.complexityAfter += m.complexity;
    }
    std::vector<std::string> touched;
    // Only owners with a reported member are listed.
    for (const MemberChange &m : r.members)
        touched.push_back(m.shown().owner);
    std::sort(touched.begin(), touched.end());
    // Sorting and unique remove repeats, leaving the names in alphabetical order for the stable
    // sort below to keep among ties.
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (const std::string &name : touched) {
        OwnerChange o = owners[name];
        o.owner = name;
        r.owners.push_back(std::move(o));
    }
    // Ordered by how far their method code moved, in either direction, largest first.
    std::stable_sort(r.owners.begin(), r.owners.end(), [](const OwnerChange &x, const OwnerChange &y) {
        return std::abs(x.methodCodeAfter - x.methodCodeBefore) > std::abs(y.methodCodeAfter - y.methodCodeBefore);
    });

    // The copies.
    const auto groupsBefore = copyGroups(before, minCopyLines);
    const auto groupsAfter = copyGroups(after, minCopyLines);
    r.redundantBefore = redundant(groupsBefore);
    r.redundantAfter = redundant(groupsAfter);
    const auto sizeIn = [](const std::map<std::uint64_t, CopyGroup> &groups, std::uint64_t f) {
        const auto it = groups.find(f);
        return it == groups.end() ? std::int64_t(0) : std::int64_t(it->second.members.size());
    };
    for (const auto &[f, g] : groupsAfter) {
        const std::int64_t was = sizeIn(groupsBefore, f), now = std::int64_t(g.members.size());
        // Skips groups with fewer than two members after the change, and groups whose size did not
        // change, even if their members did.
        if (now < 2 || was == now)
            continue;
        CopyChange c;
        // For example, was 1 and now 2 gives New; was 2 and now 3 gives Grown; was 3 and now 2
        // gives Shrunk.
        c.status = was < 2 ? CopyChange::Status::New : now > was ? CopyChange::Status::Grown : CopyChange::Status::Shrunk;
        c.codeLines = g.codeLines;
        c.membersBefore = was;
        c.membersAfter = now;
        c.members = g.members;
        r.copies.push_back(std::move(c));
    }
    for (const auto &[f, g] : groupsBefore) {
        // Gone only when a group of two or more members fell below two after the change.
        if (g.members.size() < 2 || sizeIn(groupsAfter, f) >= 2)
            continue;
        CopyChange c;
        c.status = CopyChange::Status::Gone;
        c.codeLines = g.codeLines;
        c.membersBefore = std::int64_t(g.members.size());
        c.membersAfter = sizeIn(groupsAfter, f);
        c.members = g.members;
        r.copies.push_back(std::move(c));
    }
    // Ordered by redundantAfter() minus redundantBefore(), most grown first, so shrunk and gone
    // groups come last.
    std::stable_sort(r.copies.begin(), r.copies.end(), [](const CopyChange &x, const CopyChange &y) {
        return x.redundantAfter() - x.redundantBefore() > y.redundantAfter() - y.redundantBefore();
    });
    return r;
}

std::optional<Gate> parseGate(std::string_view text, std::string &error)
{
    // Spaces and tabs are stripped, so "method-code > 5 %" reads as method-code>5%, while g.text
    // keeps what was written.
    std::string t;
    for (const char c : text)
        if (c != ' ' && c != '\t')
            t += c;
    Gate g;
    g.text = std::string(text);
    if (t == "new-copies") {
        g.measure = Gate::Measure::NewCopies;
        return g;
    }
    // The first > splits the measure name from the number.
    const std::size_t op = t.find('>');
    const struct {
        const char *name;
        Gate::Measure measure;
        bool percentAllowed;
    } names[] = {
        {"method-code", Gate::Measure::MethodCode, true}, {"code", Gate::Measure::Code, true},
        {"complexity", Gate::Measure::Complexity, false}, {"member-code", Gate::Measure::MemberCode, false},
        {"copies", Gate::Measure::Copies, false},
    };
    const auto bad = [&] {
        error = "'" + std::string(text)
            + "' is not a condition: write method-code>N, method-code>N%, code>N, code>N%, complexity>N, "
              "member-code>N, copies>N or new-copies";
        return std::nullopt;
    };
    if (op == std::string::npos)
        return bad();
    const std::string name = t.substr(0, op);
    std::string number = t.substr(op + 1);
    const auto known = std::find_if(std::begin(names), std::end(names), [&](const auto &n) { return name == n.name; });
    if (known == std::end(names))
        return bad();
    g.measure = known->measure;
    // A trailing % is allowed only for method-code and code and is removed before the number is
    // read.
    if (!number.empty() && number.back() == '%') {
        if (!known->percentAllowed)
            return bad();
        g.percent = true;
        number.pop_back();
    }
    // The whole number must parse with nothing left over; an empty number, such as in "code>", or
    // a negative limit is refused.
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), g.limit);
    if (number.empty() || ec != std::errc() || end != number.data() + number.size() || g.limit < 0)
        return bad();
    return g;
}

namespace {

std::string percentText(double p)
{
    char buf[32];
    // Sign always shown, one decimal place, e.g. 12.5 gives "+12.5 %".
    std::snprintf(buf, sizeof buf, "%+.1f %%", p);
    return buf;
}

} // namespace

std::vector<GateResult> checkGates(const Review &review, std::span<const Gate> gates)
{
    std::vector<GateResult> out;
    for (const Gate &g : gates) {
        GateResult res;
        res.gate = &g;
        switch (g.measure) {
        case Gate::Measure::MethodCode:
        case Gate::Measure::Code: {
            const bool method = g.measure == Gate::Measure::MethodCode;
            const std::int64_t was = method ? review.methodCodeBefore : review.totalsBefore.code;
            const std::int64_t now = method ? review.methodCodeAfter : review.totalsAfter.code;
            const std::int64_t grew = now - was;
            // With nothing before, the change counts as 100 % when it grew and 0 % otherwise.
            const double pct = was > 0 ? 100.0 * double(grew) / double(was) : (grew > 0 ? 100.0 : 0.0);
            // Limits are exceeded only strictly. Was 200, now 230 gives grew 30 and 15 %: code>10%
            // fails, code>30 passes. A percent condition with nothing before fails on any growth.
            res.failed = g.percent ? (was > 0 ? pct > double(g.limit) : grew > 0) : grew > g.limit;
            res.why = std::string(method ? "method code" : "code") + (grew >= 0 ? " grew by " : " shrank by ")
                + std::to_string(grew >= 0 ? grew : -grew) + (std::abs(grew) == 1 ? " line (" : " lines (")
                + (was > 0 ? percentText(pct) : std::string("from none")) + ")";
            break;
        }
        case Gate::Measure::Complexity:
        case Gate::Measure::MemberCode: {
            const bool complexity = g.measure == Gate::Measure::Complexity;
            for (const MemberChange &m : review.members) {
                // Removed members have no after side and are skipped. Unchanged pairs are not in
                // the list, so only added or changed members can fail.
                if (!m.after)
                    continue;
                const std::int64_t v = complexity ? m.after->complexity : m.after->code;
                if (v > g.limit)
                    res.members.push_back(m.after);
            }
            res.failed = !res.members.empty();
            res.why = std::to_string(res.members.size()) + (res.members.size() == 1 ? " member" : " members")
                + " the change added or changed " + (res.members.size() == 1 ? "has" : "have") + " "
                + (complexity ? "a complexity" : "more code lines") + " above " + std::to_string(g.limit);
            break;
        }
        case Gate::Measure::Copies:
        case Gate::Measure::NewCopies: {
            // Copies compares redundant lines of the whole run, while the groups and members
            // gathered below are those new or grown.
            const std::int64_t grew = review.redundantAfter - review.redundantBefore;
            std::int64_t groups = 0;
            for (const CopyChange &c : review.copies) {
                if (c.status == CopyChange::Status::New || c.status == CopyChange::Status::Grown) {
                    ++groups;
                    res.members.insert(res.members.end(), c.members.begin(), c.members.end());
                }
            }
            if (g.measure == Gate::Measure::Copies) {
                res.failed = grew > g.limit;
                res.why = "copied code " + std::string(grew >= 0 ? "grew by " : "shrank by ")
                    + std::to_string(grew >= 0 ? grew : -grew) + (std::abs(grew) == 1 ? " line" : " lines");
            } else {
                // new-copies fails on any new or grown group, however few lines it adds.
                res.failed = groups > 0;
                res.why = std::to_string(groups) + (groups == 1 ? " group" : " groups")
                    + " of copies made or made larger by the change";
            }
            break;
        }
        }
        out.push_back(std::move(res));
    }
    return out;
}

} // namespace report
