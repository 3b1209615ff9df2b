#include "core/history/Hotspots.h"

#include "core/history/GitLog.h"
#include "core/history/Process.h"
#include "core/xojo/LineCounter.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace counting {

namespace {

// One member of one version of a file.
struct MemberSnapshot {
    std::string key; // owner, name and signature: the member's identity in its file
    std::uint64_t codeHash = 0;
    std::string owner, name;
    MemberKind kind = MemberKind::Method;
    std::int64_t line = 0, code = 0, complexity = 1;
};

struct Changed {
    std::int64_t changes = 0;
    std::set<std::size_t> authors;
    std::string last;
};

std::string baseName(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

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
    Hotspots out;
    std::string error;
    GitLogOptions log;
    log.revision = options.revision;
    log.renames = true;
    log.stop = options.stop;
    std::optional<FirstParentLine> line = readFirstParentLine(options.folder, log, progress, error);
    if (!line) {
        out.status = Hotspots::Status::Failed;
        out.error = error;
        return out;
    }
    const GitRepository &repo = line->repo;
    std::vector<GitCommit> &commits = line->commits;
    out.shallow = repo.shallow;
    // The commits of the window: all, or those git lists since the date.
    std::unordered_set<std::string> window;
    if (options.since) {
        std::string ids;
        const ProcessResult r = runProcess(
            "git", {"-C", repo.top, "rev-list", "--first-parent", "--since=" + *options.since, options.revision},
            std::nullopt, [&](std::string_view piece) {
                ids += piece;
                return true;
            });
        if (!r.started || r.exitCode != 0) {
            out.status = Hotspots::Status::Failed;
            out.error = "git could not list the commits since " + *options.since;
            return out;
        }
        for (std::size_t at = 0; at < ids.size();) {
            const std::size_t lf = ids.find('\n', at);
            window.insert(ids.substr(at, lf - at));
            at = lf == std::string::npos ? ids.size() : lf + 1;
        }
    }

    // Each distinct blob's members, once.
    std::unordered_map<std::string, std::string> firstPath; // blob -> a path it stood at (for the owner's fallback)
    std::unordered_set<std::string> wanted;
    for (GitCommit &c : commits) {
        std::vector<GitChange> kept;
        for (GitChange &ch : c.changes) {
            const bool counted = isCountedPath(ch.path, options.exclusions);
            const bool wasCounted = ch.oldPath.empty() ? counted : isCountedPath(ch.oldPath, options.exclusions);
            if (!counted && !wasCounted)
                continue;
            if (!counted)
                ch.newMode = "000000"; // renamed to a name that is not counted: gone
            if (!wasCounted) {
                ch.oldMode = "000000"; // renamed from a name that was not counted: new
                ch.oldPath.clear();
            }
            if (isRegularMode(ch.newMode)) {
                wanted.insert(ch.newBlob);
                firstPath.try_emplace(ch.newBlob, ch.path);
            }
            if (isRegularMode(ch.oldMode) || isRegularMode(ch.newMode))
                kept.push_back(std::move(ch));
        }
        c.changes = std::move(kept);
    }
    if (progress && !wanted.empty())
        progress("Reading the members of " + std::to_string(wanted.size()) + " versions of files...");
    std::unordered_map<std::string, std::vector<MemberSnapshot>> blobs;
    std::optional<StructureScanner> structure;
    std::optional<LineScanner> scanner;
    std::string missing;
    const bool read = readBlobs(
        repo, wanted,
        [&](const std::string &id) {
            structure.emplace(baseName(firstPath[id]), StructureDetail::Changes);
            scanner.emplace(&*structure);
        },
        [&](std::string_view bytes) { scanner->feed(bytes); },
        [&](const std::string &id) {
            scanner->finish();
            const FileStructure s = structure->finish();
            std::vector<MemberSnapshot> &members = blobs[id];
            members.reserve(s.members.size());
            std::unordered_map<std::string, int> seen; // the same name and signature twice in one file
            for (const Member &m : s.members) {
                MemberSnapshot snap;
                snap.owner = s.owner(m);
                snap.name = std::string(s.name(m));
                snap.key = snap.owner + '\x1f' + snap.name + '\x1f' + std::to_string(m.signature);
                if (const int n = seen[snap.key]++; n > 0)
                    snap.key += '\x1f' + std::to_string(n);
                snap.codeHash = m.codeHash;
                snap.kind = m.kind;
                snap.line = m.firstLine;
                snap.code = m.code;
                snap.complexity = m.complexity;
                members.push_back(std::move(snap));
            }
            scanner.reset();
            structure.reset();
        },
        missing, error, options.stop);
    if (!read) {
        out.status = Hotspots::Status::Failed;
        out.error = error;
        return out;
    }

    // The commits in order: which members each one changed.
    struct Tracked {
        std::string blob;
        std::size_t file = 0; // the file's identity, kept across renames
    };
    std::unordered_map<std::string, Tracked> tree;
    std::size_t files = 0;
    std::map<std::pair<std::size_t, std::string>, Changed> changed;
    std::unordered_map<std::string, std::size_t> authors;
    for (const GitCommit &c : commits) {
        const bool inWindow = !options.since || window.contains(c.id);
        out.commits += inWindow;
        const std::size_t author = authors.try_emplace(c.author, authors.size()).first->second;
        for (const GitChange &ch : c.changes) {
            const std::string &before = ch.oldPath.empty() ? ch.path : ch.oldPath;
            std::optional<Tracked> old;
            if (isRegularMode(ch.oldMode)) {
                if (const auto it = tree.find(before); it != tree.end()) {
                    old = it->second;
                    tree.erase(it);
                }
            }
            if (!isRegularMode(ch.newMode))
                continue;
            const auto now = blobs.find(ch.newBlob);
            if (now == blobs.end()) {
                out.status = Hotspots::Status::Damaged;
                out.error = "the object " + ch.newBlob + " ('" + ch.path + "' in commit " + c.id
                    + ") could not be read; changes after it are not counted";
                goto ranked;
            }
            {
                const std::size_t file = old ? old->file : files++;
                tree[ch.path] = Tracked{ch.newBlob, file};
                if (!inWindow)
                    continue;
                std::unordered_map<std::string, std::uint64_t> earlier;
                if (old) {
                    if (const auto b = blobs.find(old->blob); b != blobs.end()) {
                        for (const MemberSnapshot &m : b->second)
                            earlier.emplace(m.key, m.codeHash);
                    }
                }
                for (const MemberSnapshot &m : now->second) {
                    const auto e = earlier.find(m.key);
                    if (e != earlier.end() && e->second == m.codeHash)
                        continue;
                    Changed &x = changed[{file, m.key}];
                    ++x.changes;
                    x.authors.insert(author);
                    x.last = c.date;
                }
            }
        }
    }
ranked:
    for (const auto &[path, t] : tree) {
        const auto b = blobs.find(t.blob);
        if (b == blobs.end())
            continue;
        for (const MemberSnapshot &m : b->second) {
            Hotspot h;
            h.owner = m.owner;
            h.name = m.name;
            h.path = path;
            h.kind = m.kind;
            h.line = m.line;
            h.code = m.code;
            h.complexity = m.complexity;
            if (const auto x = changed.find({t.file, m.key}); x != changed.end()) {
                h.changes = x->second.changes;
                h.authors = std::int64_t(x->second.authors.size());
                h.lastChanged = x->second.last;
            }
            out.members.push_back(std::move(h));
        }
    }
    rankHotspots(out.members, HotspotOrder::Score);
    return out;
}

} // namespace counting
