#include "core/history/History.h"

#include "core/history/GitLog.h"
#include "core/walk/NativeFiles.h"

#include <optional>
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

} // namespace

History readHistory(const HistoryOptions &options, const std::function<void(const std::string &)> &progress)
{
    History h;
    std::string error;
    GitLogOptions log;
    log.revision = options.revision;
    log.since = options.since;
    log.until = options.until;
    log.stop = options.stop;
    std::optional<FirstParentLine> line = readFirstParentLine(options.folder, log, progress, error);
    if (!line) {
        h.status = History::Status::Failed;
        h.error = error;
        return h;
    }
    const GitRepository &repo = line->repo;
    std::vector<GitCommit> &commits = line->commits;
    h.shallow = repo.shallow;

    // The distinct blobs of the project files, read and counted once each.
    std::unordered_set<std::string> wanted;
    for (GitCommit &c : commits) {
        std::vector<GitChange> kept;
        for (GitChange &ch : c.changes) {
            if (ch.newMode == "120000" && ch.oldMode != "120000")
                ++h.links;
            if (ch.newMode == "160000" && ch.oldMode != "160000")
                ++h.submodules;
            if ((!isRegularMode(ch.oldMode) && !isRegularMode(ch.newMode)) || !isCountedPath(ch.path, options.exclusions))
                continue;
            if (isRegularMode(ch.newMode))
                wanted.insert(ch.newBlob);
            kept.push_back(std::move(ch));
        }
        c.changes = std::move(kept);
    }
    if (progress && !wanted.empty())
        progress("Counting " + std::to_string(wanted.size()) + " versions of files...");
    std::unordered_map<std::string, BlobCounts> blobs;
    std::optional<StructureScanner> structure;
    std::optional<LineScanner> scanner;
    std::string missing;
    const bool read = readBlobs(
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
        missing, error, options.stop);
    if (!read) {
        h.status = History::Status::Failed;
        h.error = error;
        return h;
    }

    // Each commit's figures from its parent's, by the paths it changed.
    std::unordered_map<std::string, std::string> tree; // path -> blob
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
    for (const GitCommit &c : commits) {
        for (const GitChange &ch : c.changes) {
            if (isRegularMode(ch.oldMode))
                remove(ch.oldPath.empty() ? ch.path : ch.oldPath);
            if (!isRegularMode(ch.newMode))
                continue;
            const auto b = blobs.find(ch.newBlob);
            if (b == blobs.end()) {
                h.status = History::Status::Damaged;
                h.error = "the object " + ch.newBlob + " ('" + ch.path + "' in commit " + c.id
                    + ") could not be read; the history stops before that commit";
                return h;
            }
            tree[ch.path] = ch.newBlob;
            ++now.files;
            now.code += b->second.counts.code;
            now.comment += b->second.counts.comment;
            now.categories += b->second.categories;
        }
        now.commit = c.id;
        now.date = c.date;
        h.points.push_back(now);
    }
    return h;
}

} // namespace counting
