#include "core/history/History.h"

#include "core/history/GitLog.h"
#include "core/walk/NativeFiles.h"

#include <map>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace counting {

namespace {

struct BlobCounts {
    LineCounts counts;
    CategoryCounts categories;
};

void subtract(HistoryPoint &now, const BlobCounts &b)
{
    now.code -= b.counts.code;
    now.comment -= b.counts.comment;
    for (std::size_t i = 0; i < now.categories.code.size(); ++i) {
        now.categories.code[i] -= b.categories.code[i];
        now.categories.comment[i] -= b.categories.comment[i];
    }
}

bool inSpan(const GitCommit &c, const HistoryOptions &options)
{
    if (!options.since && !options.until)
        return true;
    if (!c.time)
        return false; // a time git's output does not give cannot be placed
    return (!options.since || *c.time >= *options.since) && (!options.until || *c.time <= *options.until);
}

// Keeps the changes to project files (links and submodules only counted)
// and gives the blobs the listed commits need: from the first commit in
// the span on, every new version, and the versions that stand then.
std::vector<std::string> wantedBlobs(std::vector<GitCommit> &commits, const HistoryOptions &options, History &h)
{
    std::unordered_map<std::string, std::string> tree; // path -> blob
    std::unordered_set<std::string> seen;
    std::vector<std::string> wanted;
    const auto want = [&](const std::string &blob) {
        if (seen.insert(blob).second)
            wanted.push_back(blob);
    };
    bool listing = false;
    for (GitCommit &c : commits) {
        std::vector<GitChange> kept;
        for (GitChange &ch : c.changes) {
            if (ch.newMode == "120000" && ch.oldMode != "120000")
                ++h.links;
            if (ch.newMode == "160000" && ch.oldMode != "160000")
                ++h.submodules;
            if ((!isRegularMode(ch.oldMode) && !isRegularMode(ch.newMode)) || !isCountedPath(ch.path, options.exclusions))
                continue;
            kept.push_back(std::move(ch));
        }
        c.changes = std::move(kept);
        if (!listing && inSpan(c, options)) {
            listing = true;
            for (const auto &[path, blob] : tree)
                want(blob);
        }
        for (const GitChange &ch : c.changes) {
            if (isRegularMode(ch.oldMode))
                tree.erase(ch.path);
            if (isRegularMode(ch.newMode)) {
                tree[ch.path] = ch.newBlob;
                if (listing)
                    want(ch.newBlob);
            }
        }
    }
    return wanted;
}

} // namespace

History readHistory(const HistoryOptions &options, const std::function<void(const std::string &)> &progress)
{
    History h;
    GitLogOptions log;
    log.revision = options.revision;
    log.stop = options.stop;
    Result<RepositoryLog> line = readRepositoryLog(options.folder, log, progress);
    if (!line) {
        h.status = History::Status::Failed;
        h.error = line.reason();
        return h;
    }
    const GitRepository &repo = line->repo;
    std::vector<GitCommit> &commits = line->commits;
    h.shallow = repo.shallow;
    bool tracked = repo.prefix.empty();
    for (const GitCommit &c : commits)
        tracked = tracked || !c.changes.empty();
    if (!tracked) {
        h.status = History::Status::Failed;
        h.error = untrackedFolderReason(repo, nameOfPath(options.folder));
        return h;
    }

    // Work HEAD does not hold is looked for while the blobs are read.
    std::vector<std::string> notInHead;
    std::thread lookingForWork;
    if (options.revision == "HEAD") {
        lookingForWork = std::thread([&] {
            try {
                notInHead = filesNotInHead(repo, options.exclusions, options.stop);
            } catch (...) {
                notInHead.clear(); // a note, not a figure: left out
            }
        });
    }
    struct Joiner {
        std::thread &t;
        ~Joiner()
        {
            if (t.joinable())
                t.join();
        }
    } joiner{lookingForWork};

    // The distinct blobs the listed commits need, read and counted once each.
    const std::vector<std::string> wanted = wantedBlobs(commits, options, h);
    if (progress && !wanted.empty())
        progress("Counting " + std::to_string(wanted.size()) + " versions of files...");
    std::unordered_map<std::string, BlobCounts> blobs;
    std::optional<StructureScanner> structure;
    std::optional<LineScanner> scanner;
    std::map<std::string, std::string> unreadable;
    const Result<> read = readBlobs(
        repo, wanted,
        [&](const std::string &) {
            if (options.categories) {
                structure.emplace(std::string(), StructureDetail::Categories);
                scanner.emplace(&*structure);
            } else {
                scanner.emplace();
            }
        },
        [&](std::string_view bytes) { scanner->feed(bytes); },
        [&](const std::string &id) {
            BlobCounts &b = blobs[id];
            b.counts = scanner->finish();
            if (structure)
                b.categories = structure->finish().categories;
            scanner.reset();
            structure.reset();
        },
        unreadable, options.stop);
    if (!read) {
        h.status = History::Status::Failed;
        h.error = read.reason();
        return h;
    }
    for (const auto &[id, reason] : unreadable)
        blobs.erase(id); // perhaps cut short

    // Each commit's figures from its parent's, by the paths it changed.
    std::unordered_map<std::string, std::string> tree; // path -> blob
    std::unordered_set<std::string> reported;          // path and blob of each unreadable version named
    HistoryPoint now;
    const auto remove = [&](const std::string &path) {
        const auto it = tree.find(path);
        if (it == tree.end())
            return;
        if (const auto b = blobs.find(it->second); b != blobs.end())
            subtract(now, b->second);
        --now.files;
        tree.erase(it);
    };
    bool listing = false;
    for (const GitCommit &c : commits) {
        if (options.stop && options.stop->load()) {
            h.status = History::Status::Failed;
            h.error = "stopped";
            return h;
        }
        const bool listed = inSpan(c, options);
        listing = listing || listed;
        for (const GitChange &ch : c.changes) {
            if (isRegularMode(ch.oldMode))
                remove(ch.path);
            if (!isRegularMode(ch.newMode))
                continue;
            tree[ch.path] = ch.newBlob;
            ++now.files;
            if (const auto b = blobs.find(ch.newBlob); b != blobs.end()) {
                now.code += b->second.counts.code;
                now.comment += b->second.counts.comment;
                now.categories += b->second.categories;
            } else if (listing && reported.insert(ch.path + '\0' + ch.newBlob).second) {
                const auto why = unreadable.find(ch.newBlob);
                h.unreadable.push_back(UnreadableVersion{ch.path, ch.newBlob, c.id,
                                                         why == unreadable.end() ? "not read" : why->second});
            }
        }
        if (!listed)
            continue;
        now.commit = c.id;
        now.date = c.date;
        h.points.push_back(now);
    }
    if (!h.unreadable.empty())
        h.status = History::Status::Damaged;
    if (lookingForWork.joinable())
        lookingForWork.join();
    h.notInHead = std::move(notInHead);
    return h;
}

} // namespace counting
