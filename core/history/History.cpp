#include "core/history/History.h"

#include "core/history/Process.h"
#include "core/walk/NativeFiles.h"
#include "core/xojo/ProjectFiles.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <unordered_map>
#include <unordered_set>

namespace counting {

namespace {

const std::string kGit = "git";

struct Change {
    std::string oldMode, newMode, oldBlob, newBlob;
    std::string path; // relative to the folder
};

struct Commit {
    std::string id, date;
    std::vector<Change> changes;
};

struct BlobCounts {
    LineCounts counts;
    CategoryCounts categories;
};

bool regularMode(const std::string &mode)
{
    return mode == "100644" || mode == "100755" || mode == "100664";
}

// What git says, for a message: its first line, without "fatal: ".
std::string gitSays(const ProcessResult &r)
{
    std::string text = r.errorText.substr(0, r.errorText.find('\n'));
    for (const char *prefix : {"fatal: ", "error: "}) {
        if (text.rfind(prefix, 0) == 0)
            text.erase(0, std::strlen(prefix));
    }
    return text.empty() ? "git ended with status " + std::to_string(r.exitCode) : text;
}

// Runs git with args in the folder and gives its whole output, or an error.
std::optional<std::string> gitOutput(const std::string &folder, std::vector<std::string> args, std::string &error)
{
    args.insert(args.begin(), {"-C", folder});
    std::string out;
    const ProcessResult r = runProcess(kGit, args, std::nullopt, [&](std::string_view piece) {
        out += piece;
        return true;
    });
    if (!r.started) {
        error = "git could not be started (" + r.error + "); the history is read with the git program";
        return std::nullopt;
    }
    if (r.exitCode != 0) {
        error = gitSays(r);
        return std::nullopt;
    }
    return out;
}

std::string firstLine(const std::string &text)
{
    return text.substr(0, text.find('\n'));
}

// True when the path (relative to the folder) is counted: a project file,
// not left out by the exclusions (nor any folder above it).
bool counted(const std::string &path, const Exclusions *exclusions)
{
    const std::size_t slash = path.rfind('/');
    if (!isProjectFileName(slash == std::string::npos ? path : std::string_view(path).substr(slash + 1)))
        return false;
    if (!exclusions || exclusions->isEmpty())
        return true;
    for (std::size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at + 1)) {
        if (exclusions->excludes(std::string_view(path).substr(0, at), true))
            return false;
    }
    return !exclusions->excludes(path, false);
}

} // namespace

History readHistory(const HistoryOptions &options, const std::function<void(const std::string &)> &progress)
{
    History h;
    auto fail = [&](std::string why) {
        h.status = History::Status::Failed;
        h.error = std::move(why);
        return h;
    };
    const std::string folder = nameOfPath(options.folder);
    std::string error;
    const auto inside = gitOutput(folder, {"rev-parse", "--is-inside-work-tree"}, error);
    if (!inside)
        return fail(error.find("not a git repository") != std::string::npos
                        ? "'" + folder + "' is not in a git work tree"
                        : error);
    if (firstLine(*inside) != "true")
        return fail("'" + folder + "' is not in a git work tree (a bare repository has no folders to count)");
    const auto prefix = gitOutput(folder, {"rev-parse", "--show-prefix"}, error);
    if (!prefix)
        return fail(error);
    h.prefix = firstLine(*prefix);
    const auto top = gitOutput(folder, {"rev-parse", "--show-toplevel"}, error);
    if (!top)
        return fail(error);
    const std::string repository = firstLine(*top);
    if (!gitOutput(repository, {"rev-parse", "--verify", "--quiet", options.revision + "^{commit}"}, error))
        return fail(options.revision == "HEAD" ? "the repository has no commits yet"
                                               : "'" + options.revision + "' names no commit of the repository");
    const auto shallow = gitOutput(repository, {"rev-parse", "--is-shallow-repository"}, error);
    h.shallow = shallow && firstLine(*shallow) == "true";

    // The first-parent line, oldest first, each commit with what it changed
    // against its first parent (everything, for the first commit).
    if (progress)
        progress("Reading the history...");
    std::vector<std::string> args{"-c", "core.quotePath=false", "log", "--first-parent", "-m", "--root", "--raw",
                                  "-z", "--no-renames", "--no-abbrev", "--reverse", "--format=commit %H %cI"};
    if (options.since)
        args.push_back("--since=" + *options.since);
    if (options.until)
        args.push_back("--until=" + *options.until);
    args.push_back(options.revision);
    args.push_back("--");
    std::vector<Commit> commits;
    std::string pending; // an unfinished token
    std::optional<Change> header; // a raw line waiting for its path
    const auto token = [&](std::string_view t) {
        if (!t.empty() && t.front() == '\n')
            t.remove_prefix(1);
        if (header) {
            Change c = std::move(*header);
            header.reset();
            if (t.substr(0, h.prefix.size()) != h.prefix || commits.empty())
                return;
            c.path = std::string(t.substr(h.prefix.size()));
            commits.back().changes.push_back(std::move(c));
            return;
        }
        if (t.rfind("commit ", 0) == 0) {
            Commit c;
            const std::size_t space = t.find(' ', 7);
            c.id = std::string(t.substr(7, space - 7));
            c.date = space == std::string_view::npos ? std::string() : std::string(t.substr(space + 1));
            commits.push_back(std::move(c));
            return;
        }
        if (!t.empty() && t.front() == ':') {
            // ":oldmode newmode oldblob newblob status"
            Change c;
            std::size_t at = 1;
            auto field = [&](std::string &into) {
                const std::size_t end = t.find(' ', at);
                into = std::string(t.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
                at = end == std::string_view::npos ? t.size() : end + 1;
            };
            field(c.oldMode);
            field(c.newMode);
            field(c.oldBlob);
            field(c.newBlob);
            header = std::move(c);
        }
    };
    const auto root = options.revision;
    args.insert(args.begin(), {"-C", repository});
    const ProcessResult log = runProcess(kGit, args, std::nullopt, [&](std::string_view piece) {
        for (;;) {
            const std::size_t nul = piece.find('\0');
            if (nul == std::string_view::npos) {
                pending.append(piece);
                return true;
            }
            pending.append(piece.substr(0, nul));
            token(pending);
            pending.clear();
            piece.remove_prefix(nul + 1);
        }
    });
    if (!log.started)
        return fail("git could not be started (" + log.error + "); the history is read with the git program");
    if (log.exitCode != 0)
        return fail(gitSays(log));

    // The distinct blobs of the project files, read and counted once each.
    std::unordered_set<std::string> wanted;
    for (Commit &c : commits) {
        std::vector<Change> kept;
        for (Change &ch : c.changes) {
            const bool file = regularMode(ch.oldMode) || regularMode(ch.newMode);
            if (ch.newMode == "120000" && ch.oldMode != "120000")
                ++h.links;
            if (ch.newMode == "160000" && ch.oldMode != "160000")
                ++h.submodules;
            if (!file || !counted(ch.path, options.exclusions))
                continue;
            if (regularMode(ch.newMode))
                wanted.insert(ch.newBlob);
            kept.push_back(std::move(ch));
        }
        c.changes = std::move(kept);
    }
    std::unordered_map<std::string, BlobCounts> blobs;
    std::string missing;
    if (!wanted.empty()) {
        if (progress)
            progress("Counting " + std::to_string(wanted.size()) + " versions of files...");
        std::filesystem::path list = std::filesystem::temp_directory_path()
            / ("tallywick-blobs-" + std::to_string(reinterpret_cast<std::uintptr_t>(&h)) + ".txt");
        {
            std::ofstream out(systemPath(list), std::ios::binary | std::ios::trunc);
            for (const std::string &b : wanted)
                out << b << '\n';
            if (!out)
                return fail("cannot write the list of objects to read (" + nameOfPath(list) + ")");
        }
        // "<id> blob <size>\n<bytes>\n", or "<id> missing\n".
        std::string buffer;
        std::string current;
        std::size_t left = 0;
        bool inBody = false;
        std::optional<LineScanner> scanner;
        std::optional<StructureScanner> structure;
        const auto consume = [&](std::string_view piece) {
            while (!piece.empty()) {
                if (inBody) {
                    const std::size_t n = std::min(left, piece.size());
                    scanner->feed(piece.substr(0, n));
                    left -= n;
                    piece.remove_prefix(n);
                    if (left == 0) {
                        BlobCounts &b = blobs[current];
                        b.counts = scanner->finish();
                        if (structure)
                            b.categories = structure->finish().categories;
                        scanner.reset();
                        structure.reset();
                        inBody = false;
                        buffer.clear();
                        ++h.blobsCounted;
                        // the LF after the bytes
                        buffer = "\x01";
                    }
                    continue;
                }
                if (buffer == "\x01") { // skip the LF that ends a blob
                    buffer.clear();
                    piece.remove_prefix(1);
                    continue;
                }
                const std::size_t lf = piece.find('\n');
                if (lf == std::string_view::npos) {
                    buffer.append(piece);
                    return true;
                }
                buffer.append(piece.substr(0, lf));
                piece.remove_prefix(lf + 1);
                const std::string line = std::move(buffer);
                buffer.clear();
                const std::size_t space = line.find(' ');
                current = line.substr(0, space);
                const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
                if (rest.rfind("blob ", 0) == 0) {
                    left = std::size_t(std::stoull(rest.substr(5)));
                    if (options.categories) {
                        structure.emplace(std::string(), StructureDetail::Categories);
                        scanner.emplace(&*structure);
                    } else {
                        scanner.emplace();
                    }
                    if (left == 0) {
                        BlobCounts &b = blobs[current];
                        b.counts = scanner->finish();
                        if (structure)
                            b.categories = structure->finish().categories;
                        scanner.reset();
                        structure.reset();
                        ++h.blobsCounted;
                        buffer = "\x01";
                    } else {
                        inBody = true;
                    }
                } else if (missing.empty()) {
                    missing = current; // missing, or not a blob
                }
            }
            return true;
        };
        const ProcessResult cat = runProcess(kGit, {"-C", repository, "cat-file", "--batch"}, list, consume);
        std::error_code ec;
        std::filesystem::remove(systemPath(list), ec);
        if (!cat.started)
            return fail("git could not be started (" + cat.error + ")");
        if (cat.exitCode != 0)
            return fail(gitSays(cat));
    }

    // Each commit's figures from its parent's, by the paths it changed.
    std::unordered_map<std::string, std::string> tree; // path -> blob
    HistoryPoint now;
    for (const Commit &c : commits) {
        for (const Change &ch : c.changes) {
            if (regularMode(ch.oldMode)) {
                const auto it = tree.find(ch.path);
                if (it != tree.end()) {
                    const auto b = blobs.find(it->second);
                    if (b != blobs.end()) {
                        now.code -= b->second.counts.code;
                        now.comment -= b->second.counts.comment;
                        for (std::size_t i = 0; i < now.categories.code.size(); ++i) {
                            now.categories.code[i] -= b->second.categories.code[i];
                            now.categories.comment[i] -= b->second.categories.comment[i];
                        }
                    }
                    --now.files;
                    tree.erase(it);
                }
            }
            if (regularMode(ch.newMode)) {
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
        }
        now.commit = c.id;
        now.date = c.date;
        h.points.push_back(now);
    }
    (void)root;
    return h;
}

} // namespace counting
