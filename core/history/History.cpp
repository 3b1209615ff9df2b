#include "core/history/History.h"

#include "core/history/GitLog.h"
#include "core/walk/NativeFiles.h"
#include "core/xojo/ProjectFiles.h"
#include "core/xojo/TextRebuild.h"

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
    std::int64_t files = 1; // a project in XML or binary format: its items
};

// A blob of a project or item kept in XML or binary format, counted item by
// item as the text format would hold it; why not when it cannot be read.
Result<BlobCounts> countItemBlob(std::string_view bytes, std::string_view name, bool categories)
{
    Result<std::vector<RebuiltItem>> items = rebuildFile(bytes, name);
    if (!items)
        return Result<BlobCounts>::failure(items.reason());
    BlobCounts b;
    b.files = 0;
    for (const RebuiltItem &item : *items) {
        ++b.files; // an encrypted item too, a file that counts nothing
        if (!item.error.empty())
            continue;
        if (categories) {
            StructureScanner structure(std::string(), StructureDetail::Categories);
            LineScanner scanner(&structure);
            scanner.feed(item.text);
            const LineCounts c = scanner.finish();
            b.counts.code += c.code;
            b.counts.comment += c.comment;
            b.categories += structure.finish().categories;
        } else {
            const LineCounts c = countText(item.text);
            b.counts.code += c.code;
            b.counts.comment += c.comment;
        }
    }
    return b;
}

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
// otherFormat: the blobs kept in XML or binary format, by the name of a file
// they stand at.
std::vector<std::string> wantedBlobs(std::vector<GitCommit> &commits, const HistoryOptions &options, History &h,
                                     std::unordered_map<std::string, std::string> &otherFormat)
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
            if ((!isRegularMode(ch.oldMode) && !isRegularMode(ch.newMode))
                || !isCountedPath(ch.path, options.exclusions, options.otherFormats))
                continue;
            const std::string name = ch.path.substr(ch.path.rfind('/') + 1);
            if (isRegularMode(ch.newMode) && !isProjectFileName(name))
                otherFormat.emplace(ch.newBlob, name);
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
    std::unordered_map<std::string, std::string> otherFormat;
    const std::vector<std::string> wanted = wantedBlobs(commits, options, h, otherFormat);
    if (progress && !wanted.empty())
        progress("Counting " + std::to_string(wanted.size()) + " versions of files...");
    std::unordered_map<std::string, BlobCounts> blobs;
    std::optional<StructureScanner> structure;
    std::optional<LineScanner> scanner;
    std::map<std::string, std::string> unreadable;
    // A blob in XML or binary format is read whole, then counted item by item.
    std::optional<std::string> whole;
    const Result<> read = readBlobs(
        repo, wanted,
        [&](const std::string &id) {
            if (otherFormat.contains(id)) {
                whole.emplace();
                return;
            }
            if (options.categories) {
                structure.emplace(std::string(), StructureDetail::Categories);
                scanner.emplace(&*structure);
            } else {
                scanner.emplace();
            }
        },
        [&](std::string_view bytes) {
            if (whole)
                whole->append(bytes);
            else
                scanner->feed(bytes);
        },
        [&](const std::string &id) {
            if (whole) {
                Result<BlobCounts> counted = countItemBlob(*whole, otherFormat.at(id), options.categories);
                whole.reset();
                if (counted)
                    blobs[id] = std::move(*counted);
                else
                    unreadable.emplace(id, counted.reason());
                return;
            }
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
        const auto b = blobs.find(it->second);
        if (b != blobs.end())
            subtract(now, b->second);
        now.files -= b == blobs.end() ? 1 : b->second.files;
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
            const auto b = blobs.find(ch.newBlob);
            now.files += b == blobs.end() ? 1 : b->second.files;
            if (b != blobs.end()) {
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
