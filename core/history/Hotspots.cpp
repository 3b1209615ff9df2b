/*
 * Finds, for each member of the project files a revision holds under a folder, in how many commits
 * its code changed, how many people changed it and when it last changed, then ranks the members.
 * HotspotReader::read runs the steps in a fixed order. It reads the log of every reachable commit
 * and the revision's tree, and keeps the counted changes. It reads each needed blob once into
 * member snapshots, then walks the commits, pairing renames, joining file and author identities
 * and recording changed members. Last, it lists the tree's members. Blobs must be read before the
 * walk, because rename pairing and member matching look them up in m_blobs.
 */
#include "core/history/Hotspots.h"

#include "core/history/GitLog.h"
#include "core/walk/NativeFiles.h"
#include "core/xojo/LineCounter.h"
#include "core/xojo/ProjectFiles.h"
#include "core/xojo/ProjectManifest.h"
#include "core/xojo/TextRebuild.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <numeric>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace counting {

namespace {

// Stands for the owner of members whose file declares none: the file's
// base name, which depends on where the blob stands.
const std::string kFileOwner = "\x01";

// One member as one version of a file holds it: codeHash tells whether its code differs between
// versions, and signature tells overloads of one name apart; line, code and complexity are what a
// hotspot reports for the revision's version.
struct MemberSnapshot {
    std::string owner, name;
    std::string item; // in a project kept in XML or binary format: its item's file ("Shared/Tools.xojo_code")
    std::uint64_t codeHash = 0, signature = 0;
    MemberKind kind = MemberKind::Method;
    std::int64_t line = 0, code = 0, complexity = 1;
};
using Snapshot = std::vector<MemberSnapshot>;

// The last path segment without its last extension: "Shared/Tools.xojo_code" gives "Tools",
// "a/b.c.d" gives "b.c".
std::string baseName(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Sets joined as they are found to be one: files through renames, authors
// through a shared e-mail or name.
class Joined {
public:
    // A new set of one, whose id is its index.
    std::size_t add()
    {
        m_parent.push_back(m_parent.size());
        return m_parent.size() - 1;
    }
    // Each step points i at its grandparent (path halving), so later finds on the same chain are
    // shorter.
    std::size_t find(std::size_t i)
    {
        while (m_parent[i] != i)
            i = m_parent[i] = m_parent[m_parent[i]];
        return i;
    }
    // Hangs a's root under b's root; a set's root is whichever id was joined last on that side.
    void join(std::size_t a, std::size_t b) { m_parent[find(a)] = find(b); }

private:
    std::vector<std::size_t> m_parent;
};

// Lower-cases, turns each run of white space into one space and drops spaces at either end, so
// names that differ only there match: "  Ann \t SMITH " gives "ann smith".
std::string folded(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += char(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

using NameKey = std::pair<std::string, std::string>; // owner, name

// More than one member per owner and name means overloads, which must then be told apart by
// signature.
std::map<NameKey, int> nameCounts(const Snapshot &s)
{
    std::map<NameKey, int> counts;
    for (const MemberSnapshot &m : s)
        ++counts[{m.owner, m.name}];
    return counts;
}

// Whether member m of a version is the same code in another version of its
// file: matched by owner and name where each version has one of that name,
// else (overloads) by the signature line too.
bool sameIn(const MemberSnapshot &m, bool uniqueNow, const Snapshot &before, const std::map<NameKey, int> &beforeCounts)
{
    // A name the other version lacks is a new member, so it counts as changed.
    const auto n = beforeCounts.find({m.owner, m.name});
    if (n == beforeCounts.end())
        return false;
    // Only when the name is single in both versions is it matched by name alone; the first member
    // with the same owner, name and (for overloads) signature decides by its code hash, and an
    // overload whose signature line changed finds none and counts as changed.
    const bool unique = uniqueNow && n->second == 1;
    for (const MemberSnapshot &b : before) {
        if (b.owner == m.owner && b.name == m.name && (unique || b.signature == m.signature))
            return b.codeHash == m.codeHash;
    }
    return false;
}

// One commit in which a member's code differed; commit indexes m_log->commits, and the signature
// is kept so listMembers can give each overload only its own changes.
struct Change {
    std::uint64_t signature = 0; // the member's signature line then
    std::uint32_t commit = 0;
};

// Used once, through read; options and progress are held by reference, so the reader lives only
// within the call that builds it.
class HotspotReader {
public:
    HotspotReader(const HotspotOptions &options, const std::function<void(const std::string &)> &progress)
        : m_options(options), m_progress(progress)
    {
    }

    Hotspots read();

private:
    // Returns false so a step can end with return fail(...).
    bool fail(std::string error)
    {
        m_out.status = Hotspots::Status::Failed;
        m_out.error = std::move(error);
        return false;
    }
    bool stopped() const { return m_options.stop && m_options.stop->load(); }
    // Only a lower bound: a commit whose time git did not give lies outside the window once since
    // is set.
    bool inWindow(const GitCommit &c) const { return !m_options.since || (c.time && *c.time >= *m_options.since); }
    bool readLogAndTree();
    void keepCountedChanges();
    std::vector<std::string> wantedBlobs();
    bool readMembers(const std::vector<std::string> &wanted);
    std::map<std::string, std::string> readQualifiers();
    std::size_t fileOf(const std::string &path);
    std::size_t authorOf(const GitCommit &c);
    void noteUnreadable(const std::string &path, const std::string &blob, const std::string &commit);
    void pairRenames(std::vector<GitChange> &changes, bool membersRead);
    bool followCommits();
    void listMembers();

    const HotspotOptions &m_options;
    const std::function<void(const std::string &)> &m_progress;
    Hotspots m_out;
    std::optional<RepositoryLog> m_log;
    // Kept after readLogAndTree only for regular counted files; listMembers lists these and only
    // these.
    std::map<std::string, GitVersion> m_tree; // the revision's project files
    // Only blobs read in full: those named unreadable are taken out, so a missing entry means the
    // version cannot be used.
    std::unordered_map<std::string, Snapshot> m_blobs;
    // The blobs kept in XML or binary format, by the name of a file they
    // stand at: read whole, their members taken item by item.
    std::unordered_map<std::string, std::string> m_otherFormat;
    // Blob id to git's message, or to the reason a blob in XML or binary format could not be
    // rebuilt.
    std::map<std::string, std::string> m_unreadable;
    // Path and blob joined by '\0', so each unreadable version is named once however many commits
    // hold it.
    std::unordered_set<std::string> m_reported;
    Joined m_files;
    // Path to its node in m_files; a rename joins the old path's node and the new one's.
    std::unordered_map<std::string, std::size_t> m_fileIds;
    Joined m_people;
    std::unordered_map<std::string, std::size_t> m_personIds;
    // Indexed like the commits: each commit's author node in m_people.
    std::vector<std::size_t> m_commitAuthor;
    // Keyed by the node of the path as the change saw it; roots are taken only in listMembers,
    // after every rename has been joined.
    std::map<std::tuple<std::size_t, std::string, std::string>, std::vector<Change>> m_changes;
};

bool HotspotReader::readLogAndTree()
{
    GitLogOptions log;
    log.revision = m_options.revision;
    // Every reachable commit, side branches too, each merge with only its own edits.
    log.firstParent = false;
    log.projectFilesOnly = true;
    log.stop = m_options.stop;
    Result<RepositoryLog> read = readRepositoryLog(m_options.folder, log, m_progress);
    if (!read)
        return fail(read.reason());
    m_log = std::move(*read);
    m_out.shallow = m_log->repo.shallow;
    Result<std::map<std::string, GitVersion>> tree = readTree(m_log->repo, m_options.revision, true, m_options.stop);
    if (!tree)
        return fail(tree.reason());
    m_tree = std::move(*tree);
    std::erase_if(m_tree, [&](const auto &file) {
        return !isRegularMode(file.second.mode) || !isCountedPath(file.first, m_options.exclusions, m_options.otherFormats);
    });
    // Only a subfolder with no counted file in the tree and no change in any commit is taken as
    // untracked; the repository's top folder never fails here.
    if (!m_log->repo.prefix.empty() && m_tree.empty()
        && std::all_of(m_log->commits.begin(), m_log->commits.end(), [](const GitCommit &c) { return c.changes.empty(); }))
        return fail(untrackedFolderReason(m_log->repo, nameOfPath(m_options.folder)));
    return true;
}

void HotspotReader::keepCountedChanges()
{
    // The log names each path once (renames are paired later, by pairRenames).
    for (GitCommit &c : m_log->commits) {
        // Links and submodules, where neither side is a regular file, are dropped with paths
        // outside the count.
        std::erase_if(c.changes, [&](const GitChange &ch) {
            return !isCountedPath(ch.path, m_options.exclusions, m_options.otherFormats)
                || (!isRegularMode(ch.oldMode) && !isRegularMode(ch.newMode));
        });
    }
}

// The window's commits need each new version and the version or versions before it (the old side
// of a deletion too, for pairing renames by members); every tree file is needed for the listing
// even if the window never changed it. Blobs seen twice are asked for once.
std::vector<std::string> HotspotReader::wantedBlobs()
{
    std::vector<std::string> wanted;
    std::unordered_set<std::string> seen;
    const auto want = [&](const std::string &mode, const std::string &blob, const std::string &path) {
        if (!isRegularMode(mode))
            return;
        const std::string name = path.substr(path.rfind('/') + 1);
        // rebuildFile chooses the format by the file's name, so the name is kept for each such
        // blob.
        if (!isProjectFileName(name))
            m_otherFormat.emplace(blob, name);
        if (seen.insert(blob).second)
            wanted.push_back(blob);
    };
    for (const GitCommit &c : m_log->commits) {
        if (!inWindow(c))
            continue;
        for (const GitChange &ch : c.changes) {
            want(ch.newMode, ch.newBlob, ch.path);
            if (ch.parents.empty())
                want(ch.oldMode, ch.oldBlob, ch.oldPath.empty() ? ch.path : ch.oldPath);
            for (const GitVersion &p : ch.parents)
                want(p.mode, p.blob, ch.oldPath.empty() ? ch.path : ch.oldPath);
        }
    }
    for (const auto &[path, v] : m_tree)
        want(v.mode, v.blob, path);
    return wanted;
}

namespace {

// Members without a declared owner get the owner the scanner was given: kFileOwner for a text
// file, the item's stem for an item in XML or binary format.
void addMembers(Snapshot &members, const FileStructure &s, const std::string &item = {})
{
    members.reserve(members.size() + s.members.size());
    for (const Member &m : s.members) {
        MemberSnapshot snap;
        snap.owner = s.owner(m);
        snap.name = std::string(s.name(m));
        snap.codeHash = m.codeHash;
        snap.signature = m.signature;
        snap.kind = m.kind;
        snap.line = m.firstLine;
        snap.code = m.code;
        snap.complexity = m.complexity;
        snap.item = item;
        members.push_back(std::move(snap));
    }
}

} // namespace

// readBlobs delivers one blob at a time through begin, body and end, so a single scanner or buffer
// is made in begin and dropped in end.
bool HotspotReader::readMembers(const std::vector<std::string> &wanted)
{
    if (m_progress && !wanted.empty())
        m_progress("Reading the members of " + std::to_string(wanted.size()) + " versions of files...");
    std::optional<StructureScanner> structure;
    std::optional<LineScanner> scanner;
    std::optional<std::string> whole; // a blob in XML or binary format
    const Result<> read = readBlobs(
        m_log->repo, wanted,
        [&](const std::string &id) {
            if (m_otherFormat.contains(id)) {
                whole.emplace();
                return;
            }
            structure.emplace(kFileOwner, StructureDetail::Changes);
            scanner.emplace(&*structure);
        },
        [&](std::string_view bytes) {
            if (whole)
                whole->append(bytes);
            else
                scanner->feed(bytes);
        },
        [&](const std::string &id) {
            if (whole) {
                // Each item's members, owned by the item as its own file
                // would own them.
                const Result<std::vector<RebuiltItem>> items = rebuildFile(*whole, m_otherFormat.at(id));
                whole.reset();
                if (!items) {
                    m_unreadable.emplace(id, items.reason());
                    return;
                }
                Snapshot &members = m_blobs[id];
                for (const RebuiltItem &item : *items) {
                    // Items with an error, such as encrypted ones, add no members; the item's path
                    // is kept only when the blob is a whole project, so each member is named by
                    // the item it lies in.
                    if (item.error.empty())
                        addMembers(members,
                                   scanText(item.text, fileStem(item.path.substr(item.path.rfind('/') + 1)),
                                            StructureDetail::Changes),
                                   isOtherFormatProjectName(m_otherFormat.at(id)) ? item.path : std::string());
                }
                return;
            }
            // The line scanner is finished first so its last line reaches the structure.
            scanner->finish();
            addMembers(m_blobs[id], structure->finish());
            scanner.reset();
            structure.reset();
        },
        m_unreadable, m_options.stop);
    if (!read)
        return fail(read.reason());
    // A blob git stopped at may have been scanned in part, so none of its members are kept.
    for (const auto &[id, reason] : m_unreadable)
        m_blobs.erase(id);
    return true;
}

// The qualifier ("Shared.Tools") of each file the revision's manifests list.
std::map<std::string, std::string> HotspotReader::readQualifiers()
{
    // Each distinct manifest blob is read once; pathsOf keeps every path holding it, because a
    // listed file is resolved against the manifest's own path.
    std::vector<std::string> manifests;
    std::map<std::string, std::vector<std::string>> pathsOf; // blob -> the manifests' paths
    for (const auto &[path, v] : m_tree) {
        if (isManifestName(path)) {
            if (pathsOf[v.blob].empty())
                manifests.push_back(v.blob);
            pathsOf[v.blob].push_back(path);
        }
    }
    std::map<std::string, std::string> qualifiers;
    if (manifests.empty())
        return qualifiers;
    std::optional<ManifestReader> reader;
    std::optional<LineScanner> scanner;
    std::map<std::string, std::string> unreadable;
    // A manifest that cannot be read qualifies nothing: the owners keep
    // their own names.
    (void)readBlobs(
        m_log->repo, manifests,
        [&](const std::string &) {
            reader.emplace();
            scanner.emplace(&*reader);
        },
        [&](std::string_view bytes) { scanner->feed(bytes); },
        [&](const std::string &id) {
            scanner->finish();
            if (unreadable.contains(id))
                return;
            const ManifestListing listing = reader->finish();
            for (const std::string &manifestPath : pathsOf[id]) {
                for (auto &[listed, qualifier] : ownerQualifiers(listing.items)) {
                    const std::string resolved = resolveMember(manifestPath, listed);
                    if (!resolved.empty())
                        qualifiers.try_emplace(resolved, *qualifier);
                }
            }
        },
        unreadable, m_options.stop);
    return qualifiers;
}

std::size_t HotspotReader::fileOf(const std::string &path)
{
    // Ids follow first sight of a path and never change; joins only link them.
    const auto [it, added] = m_fileIds.try_emplace(path, 0);
    if (added)
        it->second = m_files.add();
    return it->second;
}

std::size_t HotspotReader::authorOf(const GitCommit &c)
{
    std::optional<std::size_t> who;
    // One key by e-mail and one by name; an empty field leaves just the two-letter prefix and is
    // skipped. Joining both keys makes one person of anyone sharing either: "Ann <a@x>" and "ann
    // <b@y>" join by name, and "Bob <a@x>" then joins them by e-mail.
    for (const std::string &key : {"e " + folded(c.authorEmail), "n " + folded(c.authorName)}) {
        if (key.size() == 2)
            continue;
        const auto [it, added] = m_personIds.try_emplace(key, 0);
        if (added)
            it->second = m_people.add();
        if (who)
            m_people.join(it->second, *who);
        who = it->second;
    }
    // A commit with neither field goes to the one shared node "?".
    if (!who) {
        const auto [it, added] = m_personIds.try_emplace("?", 0);
        if (added)
            it->second = m_people.add();
        who = it->second;
    }
    return *who;
}

void HotspotReader::noteUnreadable(const std::string &path, const std::string &blob, const std::string &commit)
{
    if (!m_reported.insert(path + '\0' + blob).second)
        return;
    // "not read" stands for a version no reason was recorded for.
    const auto why = m_unreadable.find(blob);
    m_out.unreadable.push_back(
        UnreadableVersion{path, blob, commit, why == m_unreadable.end() ? "not read" : why->second});
}

// Pairs a commit's deleted files with its added ones that are the same file
// moved or renamed: the same bytes; else the same name in another folder
// (one of each); else, where the members were read, most of the same
// members. A pair becomes one change from the old path to the new.
void HotspotReader::pairRenames(std::vector<GitChange> &changes, bool membersRead)
{
    // Merges are left alone; a deletion goes from a regular file to none, an addition the other
    // way.
    std::vector<std::size_t> gone, added;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const GitChange &ch = changes[i];
        if (!ch.parents.empty())
            continue;
        if (isRegularMode(ch.oldMode) && !isRegularMode(ch.newMode))
            gone.push_back(i);
        else if (!isRegularMode(ch.oldMode) && isRegularMode(ch.newMode))
            added.push_back(i);
    }
    if (gone.empty() || added.empty())
        return;
    std::vector<bool> paired(changes.size(), false);
    // The addition takes the deletion's old side and becomes one change from the old path; the
    // deletion is dropped at the end.
    const auto pair = [&](std::size_t d, std::size_t a) {
        GitChange &to = changes[a];
        to.oldMode = changes[d].oldMode;
        to.oldBlob = changes[d].oldBlob;
        to.oldPath = changes[d].path;
        paired[d] = paired[a] = true;
    };
    std::unordered_map<std::string, std::size_t> goneByBlob;
    // With several deletions of the same bytes, only the first is offered.
    for (const std::size_t d : gone)
        goneByBlob.try_emplace(changes[d].oldBlob, d);
    for (const std::size_t a : added) {
        const auto d = goneByBlob.find(changes[a].newBlob);
        if (d != goneByBlob.end() && !paired[d->second])
            pair(d->second, a);
    }
    const auto fileName = [](const std::string &path) {
        return folded(path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1));
    };
    std::map<std::string, std::pair<std::vector<std::size_t>, std::vector<std::size_t>>> byName;
    for (const std::size_t d : gone) {
        if (!paired[d])
            byName[fileName(changes[d].path)].first.push_back(d);
    }
    for (const std::size_t a : added) {
        if (!paired[a])
            byName[fileName(changes[a].path)].second.push_back(a);
    }
    // Only a name with exactly one unpaired deletion and one unpaired addition pairs; otherwise it
    // is ambiguous.
    for (const auto &[name, sides] : byName) {
        if (sides.first.size() == 1 && sides.second.size() == 1)
            pair(sides.first.front(), sides.second.front());
    }
    // Every unpaired addition is compared with every unpaired deletion, so the work is bounded:
    // 500 of each is the most.
    if (membersRead && gone.size() * added.size() <= 250000) {
        const auto keys = [&](const std::string &blob) {
            std::set<NameKey> k;
            if (const auto b = m_blobs.find(blob); b != m_blobs.end()) {
                for (const MemberSnapshot &m : b->second)
                    k.insert({m.owner, m.name});
            }
            return k;
        };
        for (const std::size_t a : added) {
            if (paired[a])
                continue;
            const std::set<NameKey> now = keys(changes[a].newBlob);
            std::size_t best = 0, bestShared = 0;
            for (const std::size_t d : gone) {
                if (paired[d])
                    continue;
                const std::set<NameKey> before = keys(changes[d].oldBlob);
                std::size_t shared = 0;
                for (const NameKey &k : now)
                    shared += before.count(k);
                // At least half of the smaller set must match, and more than any deletion before
                // it: four members after and six before sharing two pairs, as 2*2 >= 4. A blob not
                // read has no keys and never pairs; additions are matched in order, so a deletion
                // goes to the first that claims it.
                if (shared * 2 >= std::min(now.size(), before.size()) && shared > bestShared) {
                    best = d;
                    bestShared = shared;
                }
            }
            if (bestShared > 0)
                pair(best, a);
        }
    }
    // Unpaired changes and paired additions stay.
    std::vector<GitChange> kept;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const bool pairedDeletion = paired[i] && !isRegularMode(changes[i].newMode);
        if (!pairedDeletion)
            kept.push_back(std::move(changes[i]));
    }
    changes = std::move(kept);
}

// Every commit, in the window or not, gets its author and its renames, so a file keeps its
// identity through renames made before the window; only the window's commits record member
// changes.
bool HotspotReader::followCommits()
{
    std::vector<GitCommit> &commits = m_log->commits;
    m_commitAuthor.resize(commits.size());
    for (std::size_t i = 0; i < commits.size(); ++i) {
        if (stopped())
            return fail("stopped");
        GitCommit &c = commits[i];
        m_commitAuthor[i] = authorOf(c);
        pairRenames(c.changes, inWindow(c));
        for (const GitChange &ch : c.changes) {
            if (!ch.oldPath.empty())
                m_files.join(fileOf(ch.oldPath), fileOf(ch.path));
        }
        if (!inWindow(c))
            continue;
        // A commit counts when a counted change is left after pairing.
        m_out.commits += !c.changes.empty();
        for (const GitChange &ch : c.changes) {
            // A deletion leaves no members to record.
            if (!isRegularMode(ch.newMode))
                continue;
            const auto now = m_blobs.find(ch.newBlob);
            if (now == m_blobs.end()) {
                noteUnreadable(ch.path, ch.newBlob, c.id);
                continue;
            }
            // The versions before: the parent's, or for a merge each parent's.
            std::vector<const Snapshot *> before;
            bool readable = true;
            const auto addBefore = [&](const std::string &mode, const std::string &blob, const std::string &path) {
                if (!isRegularMode(mode)) {
                    before.push_back(nullptr);
                    return;
                }
                const auto b = m_blobs.find(blob);
                if (b == m_blobs.end()) {
                    noteUnreadable(path, blob, c.id);
                    readable = false;
                    return;
                }
                before.push_back(&b->second);
            };
            if (ch.parents.empty())
                addBefore(ch.oldMode, ch.oldBlob, ch.oldPath.empty() ? ch.path : ch.oldPath);
            for (const GitVersion &p : ch.parents)
                addBefore(p.mode, p.blob, ch.path);
            // Without every version before, nothing in this change can be judged, so it is
            // skipped.
            if (!readable)
                continue;
            const std::map<NameKey, int> counts = nameCounts(now->second);
            std::vector<std::map<NameKey, int>> beforeCounts;
            for (const Snapshot *b : before)
                beforeCounts.push_back(b ? nameCounts(*b) : std::map<NameKey, int>());
            const std::size_t file = fileOf(ch.path);
            for (const MemberSnapshot &m : now->second) {
                const bool unique = counts.at({m.owner, m.name}) == 1;
                bool same = false;
                for (std::size_t p = 0; p < before.size() && !same; ++p)
                    same = before[p] && sameIn(m, unique, *before[p], beforeCounts[p]);
                if (!same)
                    m_changes[{file, m.owner, m.name}].push_back(Change{m.signature, std::uint32_t(i)});
            }
        }
    }
    return true;
}

void HotspotReader::listMembers()
{
    // The changes of every path a file was known by, together.
    std::map<std::tuple<std::size_t, std::string, std::string>, std::vector<Change>> byFile;
    for (auto &[key, changes] : m_changes) {
        // Changes made under any path a file was known by are gathered under its root node.
        auto &all = byFile[{m_files.find(std::get<0>(key)), std::get<1>(key), std::get<2>(key)}];
        all.insert(all.end(), changes.begin(), changes.end());
    }
    const std::map<std::string, std::string> qualifiers = readQualifiers();
    const std::vector<GitCommit> &commits = m_log->commits;
    for (const auto &[path, version] : m_tree) {
        const auto b = m_blobs.find(version.blob);
        if (b == m_blobs.end()) {
            // A tree version that cannot be read is named with the revision in place of a commit.
            noteUnreadable(path, version.blob, m_options.revision);
            continue;
        }
        const std::map<NameKey, int> counts = nameCounts(b->second);
        const auto qualifier = qualifiers.find(path);
        const std::size_t file = m_files.find(fileOf(path));
        for (const MemberSnapshot &m : b->second) {
            Hotspot h;
            // Members owned by their file take its base name where it stands in the revision.
            h.owner = m.owner == kFileOwner ? baseName(path) : m.owner;
            // The manifest's qualifier is put in front unless the owner already begins with it.
            if (qualifier != qualifiers.end() && !h.owner.empty() && !h.owner.starts_with(qualifier->second + '.'))
                h.owner.insert(0, qualifier->second + '.');
            h.name = m.name;
            // A project's item is named as a folder run names its row.
            h.path = m.item.empty() ? path : path + "/" + m.item;
            h.kind = m.kind;
            h.line = m.line;
            h.code = m.code;
            h.complexity = m.complexity;
            const auto changes = byFile.find({file, m.owner, m.name});
            if (changes != byFile.end()) {
                const bool unique = counts.at({m.owner, m.name}) == 1;
                std::vector<std::uint32_t> which;
                for (const Change &x : changes->second) {
                    // A single name takes every change recorded for it; an overload only those
                    // made while its signature line was the same.
                    if (unique || x.signature == m.signature)
                        which.push_back(x.commit);
                }
                std::sort(which.begin(), which.end());
                // A commit can be recorded twice, once under each path the file had; it counts
                // once.
                which.erase(std::unique(which.begin(), which.end()), which.end());
                std::unordered_set<std::size_t> people;
                std::optional<std::uint32_t> latest;
                for (const std::uint32_t i : which) {
                    people.insert(m_people.find(m_commitAuthor[i]));
                    // The latest is the greatest committer time, a missing time counting as 0; on
                    // a tie the later commit in the log wins.
                    if (!latest || commits[i].time.value_or(0) >= commits[*latest].time.value_or(0))
                        latest = i;
                }
                h.changes = std::int64_t(which.size());
                h.authors = std::int64_t(people.size());
                if (latest)
                    h.lastChanged = commits[*latest].date;
            }
            m_out.members.push_back(std::move(h));
        }
    }
}

Hotspots HotspotReader::read()
{
    if (!readLogAndTree())
        return std::move(m_out);
    keepCountedChanges();
    if (!readMembers(wantedBlobs()) || !followCommits())
        return std::move(m_out);
    listMembers();
    // readQualifiers ignores a failure, so a stop during it is caught here.
    if (stopped()) {
        fail("stopped");
        return std::move(m_out);
    }
    if (!m_out.unreadable.empty())
        m_out.status = Hotspots::Status::Damaged;
    rankHotspots(m_out.members, HotspotOrder::Score);
    return std::move(m_out);
}

} // namespace

// Sorts by the chosen key, highest first, then by path and line, lowest first; the stable sort
// keeps equal members in their order.
void rankHotspots(std::vector<Hotspot> &members, HotspotOrder order)
{
    const auto key = [order](const Hotspot &h) {
        switch (order) {
        case HotspotOrder::Changes:
            return std::make_tuple(h.changes, h.score(), h.complexity);
        case HotspotOrder::Complexity:
            return std::make_tuple(h.complexity, h.score(), h.changes);
        case HotspotOrder::Score:
            break;
        }
        return std::make_tuple(h.score(), h.changes, h.complexity);
    };
    std::stable_sort(members.begin(), members.end(), [&](const Hotspot &a, const Hotspot &b) {
        const auto ka = key(a);
        const auto kb = key(b);
        if (ka != kb)
            return ka > kb;
        if (a.path != b.path)
            return a.path < b.path;
        return a.line < b.line;
    });
}

Hotspots readHotspots(const HotspotOptions &options, const std::function<void(const std::string &)> &progress)
{
    return HotspotReader(options, progress).read();
}

} // namespace counting
