#include "core/history/GitLog.h"

#include "core/history/Process.h"
#include "core/walk/Exclusions.h"
#include "core/walk/NativeFiles.h"
#include "core/xojo/ProjectFiles.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>

namespace counting {

namespace {

const std::string kGit = "git";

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

std::string notStarted(const ProcessResult &r)
{
    return "git could not be started (" + r.error + "); the history is read with the git program";
}

// Whether a run of git went through: false with error when git could not
// be started, was stopped (stop set) or failed.
bool wentThrough(const ProcessResult &r, const std::atomic<bool> *stop, std::string &error)
{
    if (!r.started) {
        error = notStarted(r);
        return false;
    }
    if (stop && stop->load()) {
        error = "stopped";
        return false;
    }
    if (r.exitCode != 0) {
        error = gitSays(r);
        return false;
    }
    return true;
}

// Runs git with args and gives its whole output, or nothing and an error.
std::optional<std::string> gitOutput(std::vector<std::string> args, std::string &error)
{
    std::string out;
    const ProcessResult r = runProcess(kGit, args, std::nullopt, [&](std::string_view piece) {
        out += piece;
        return true;
    });
    if (!wentThrough(r, nullptr, error))
        return std::nullopt;
    return out;
}

std::string firstLine(const std::string &text)
{
    return text.substr(0, text.find('\n'));
}

} // namespace

std::optional<GitRepository> openRepository(const std::filesystem::path &folder, const std::string &revision,
                                            std::string &error)
{
    const std::string name = nameOfPath(folder);
    // A revision is never an option of git's ("--output=FILE" would write).
    if (revision.empty() || revision.front() == '-') {
        error = "'" + revision + "' names no commit";
        return std::nullopt;
    }
    const auto inside = gitOutput({"-C", name, "rev-parse", "--is-inside-work-tree"}, error);
    if (!inside) {
        if (error.find("not a git repository") != std::string::npos)
            error = "'" + name + "' is not in a git work tree";
        return std::nullopt;
    }
    if (firstLine(*inside) != "true") {
        error = "'" + name + "' is not in a git work tree (a bare repository has no folders to count)";
        return std::nullopt;
    }
    GitRepository repo;
    const auto prefix = gitOutput({"-C", name, "rev-parse", "--show-prefix"}, error);
    const auto top = prefix ? gitOutput({"-C", name, "rev-parse", "--show-toplevel"}, error) : std::nullopt;
    if (!top)
        return std::nullopt;
    repo.prefix = firstLine(*prefix);
    repo.top = firstLine(*top);
    if (!gitOutput({"-C", repo.top, "rev-parse", "--verify", "--quiet", revision + "^{commit}"}, error)) {
        error = revision == "HEAD" ? "the repository has no commits yet"
                                   : "'" + revision + "' names no commit of the repository";
        return std::nullopt;
    }
    const auto shallow = gitOutput({"-C", repo.top, "rev-parse", "--is-shallow-repository"}, error);
    repo.shallow = shallow && firstLine(*shallow) == "true";
    error.clear();
    return repo;
}

std::optional<FirstParentLine> readFirstParentLine(const std::filesystem::path &folder, const GitLogOptions &options,
                                                   const std::function<void(const std::string &)> &progress,
                                                   std::string &error)
{
    std::optional<GitRepository> repo = openRepository(folder, options.revision, error);
    if (!repo)
        return std::nullopt;
    if (progress)
        progress("Reading the history...");
    FirstParentLine line{std::move(*repo), {}};
    if (!readFirstParentLog(line.repo, options, line.commits, error))
        return std::nullopt;
    return line;
}

bool isRegularMode(const std::string &mode)
{
    return mode == "100644" || mode == "100755" || mode == "100664";
}

bool isCountedPath(const std::string &path, const Exclusions *exclusions)
{
    const std::size_t slash = path.rfind('/');
    if (!isProjectFileName(slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1)))
        return false;
    if (!exclusions || exclusions->isEmpty())
        return true;
    for (std::size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at + 1)) {
        if (exclusions->excludes(std::string_view(path).substr(0, at), true))
            return false;
    }
    return !exclusions->excludes(path, false);
}

bool readFirstParentLog(const GitRepository &repo, const GitLogOptions &options, std::vector<GitCommit> &commits,
                        std::string &error)
{
    std::vector<std::string> args{"-C", repo.top, "-c", "core.quotePath=false", "log", "--first-parent", "-m",
                                  "--root", "--raw", "-z", options.renames ? "-M" : "--no-renames", "--no-abbrev",
                                  "--reverse", "--format=commit %H %ct %cI %an"};
    if (options.since)
        args.push_back("--since=" + *options.since);
    if (options.until)
        args.push_back("--until=" + *options.until);
    args.push_back(options.revision);
    args.push_back("--");
    std::string pending;               // an unfinished token
    std::optional<GitChange> header;   // a raw line waiting for its paths
    int pathsWanted = 0;               // a rename has two
    const auto underPrefix = [&](std::string_view p) { return p.substr(0, repo.prefix.size()) == repo.prefix; };
    const auto token = [&](std::string_view t) {
        if (header) {
            if (pathsWanted == 2) {
                if (underPrefix(t)) {
                    header->oldPath = std::string(t.substr(repo.prefix.size()));
                } else {
                    header->oldMode = "000000"; // renamed in from outside the folder: an addition
                }
                pathsWanted = 1;
                return;
            }
            GitChange c = std::move(*header);
            header.reset();
            pathsWanted = 0;
            if (commits.empty())
                return;
            if (!underPrefix(t)) {
                if (!c.oldPath.empty()) {
                    // Renamed out of the folder: gone from it.
                    c.path = c.oldPath;
                    c.oldPath.clear();
                    c.newMode = "000000";
                    commits.back().changes.push_back(std::move(c));
                }
                return;
            }

            c.path = std::string(t.substr(repo.prefix.size()));
            commits.back().changes.push_back(std::move(c));
            return;
        }
        if (!t.empty() && t.front() == '\n')
            t.remove_prefix(1);
        if (t.rfind("commit ", 0) == 0) {
            GitCommit c;
            std::string_view rest = t.substr(7);
            auto word = [&rest]() {
                const std::size_t space = rest.find(' ');
                const std::string_view w = rest.substr(0, space);
                rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
                return std::string(w);
            };
            c.id = word();
            const std::string time = word();
            c.time = time.empty() ? 0 : std::stoll(time);
            c.date = word();
            c.author = std::string(rest);
            commits.push_back(std::move(c));
            return;
        }
        if (!t.empty() && t.front() == ':') {
            // ":oldmode newmode oldblob newblob status"
            GitChange c;
            std::size_t at = 1;
            auto field = [&](std::string &into) {
                const std::size_t end = t.find(' ', at);
                into = std::string(t.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
                at = end == std::string_view::npos ? t.size() : end + 1;
            };
            std::string status;
            field(c.oldMode);
            field(c.newMode);
            field(c.oldBlob);
            field(c.newBlob);
            field(status);
            pathsWanted = !status.empty() && status[0] == 'R' ? 2 : 1;
            header = std::move(c);
        }
    };
    const ProcessResult log = runProcess(kGit, args, std::nullopt, [&](std::string_view piece) {
        if (options.stop && options.stop->load())
            return false;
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
    return wentThrough(log, options.stop, error);
}

bool readBlobs(const GitRepository &repo, const std::unordered_set<std::string> &blobs,
               const std::function<void(const std::string &id)> &begin,
               const std::function<void(std::string_view bytes)> &body,
               const std::function<void(const std::string &id)> &end, std::string &missing, std::string &error,
               const std::atomic<bool> *stop)
{
    if (blobs.empty())
        return true;
    // A name of its own for every reading, in any process or thread.
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path list = std::filesystem::temp_directory_path()
        / ("tallywick-blobs-" + std::to_string(std::random_device{}()) + "-" + std::to_string(++serial) + ".txt");
    {
        std::ofstream out(systemPath(list), std::ios::binary | std::ios::trunc);
        for (const std::string &b : blobs)
            out << b << '\n';
        if (!out) {
            error = "cannot write the list of objects to read (" + nameOfPath(list) + ")";
            return false;
        }
    }
    // "<id> blob <size>\n<bytes>\n", or "<id> missing\n".
    std::string line;
    std::string current;
    std::size_t left = 0;
    enum { Header, Body, EndOfBlob } state = Header;
    const auto consume = [&](std::string_view piece) {
        if (stop && stop->load())
            return false;
        while (!piece.empty()) {
            if (state == Body) {
                const std::size_t n = std::min(left, piece.size());
                body(piece.substr(0, n));
                left -= n;
                piece.remove_prefix(n);
                if (left == 0) {
                    end(current);
                    state = EndOfBlob;
                }
                continue;
            }
            if (state == EndOfBlob) { // the LF after the bytes
                piece.remove_prefix(1);
                state = Header;
                continue;
            }
            const std::size_t lf = piece.find('\n');
            if (lf == std::string_view::npos) {
                line.append(piece);
                return true;
            }
            line.append(piece.substr(0, lf));
            piece.remove_prefix(lf + 1);
            const std::size_t space = line.find(' ');
            current = line.substr(0, space);
            const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
            line.clear();
            if (rest.rfind("blob ", 0) == 0) {
                left = std::size_t(std::stoull(rest.substr(5)));
                begin(current);
                if (left == 0) {
                    end(current);
                    state = EndOfBlob;
                } else {
                    state = Body;
                }
            } else if (missing.empty()) {
                missing = current; // missing, or not a blob
            }
        }
        return true;
    };
    const ProcessResult cat = runProcess(kGit, {"-C", repo.top, "cat-file", "--batch"}, list, consume);
    std::error_code ec;
    std::filesystem::remove(systemPath(list), ec);
    return wentThrough(cat, stop, error);
}

} // namespace counting
