/*
 * Reads a repository's history for one folder through git. openRepository finds the work tree's
 * top, the folder's prefix in it, whether the clone is shallow, and checks the revision. The
 * GitRepository it gives drives the other calls. readLog streams "git log --raw -z" through
 * NulSplitter into LogParser, which builds commits and their changes. readTree, filesNotInHead,
 * readBlobs and readRefNames each run one git command. Every path kept must start with repo.prefix
 * and is stored relative to it, and isCountedName or isCountedPath picks the project files.
 */
#include "core/history/GitLog.h"

#include "core/history/Git.h"
#include "core/walk/Exclusions.h"
#include "core/walk/NativeFiles.h"
#include "core/xojo/ProjectFiles.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <unordered_set>

namespace counting {

namespace {

// git's output of one name: everything but the line end it adds (a name
// may hold line breaks of its own).
std::string oneName(std::string text)
{
    // Only the one final line end goes; line breaks inside the name stay.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

std::string_view fileName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string firstLine(const std::string &text)
{
    return text.substr(0, text.find('\n'));
}

// Besides being shown, this exact text marks the reasons that readBlobs asks about again at its
// end.
const std::string kMissing = "it is missing from the repository";

// The paths git is asked about: those under the folder (a literal path
// lets git skip the other trees; glob patterns would make it match every
// path of every commit, many times slower). Project files are picked here.
std::vector<std::string> pathspecs(const GitRepository &repo)
{
    // An empty prefix means the folder is the top, and no pathspec asks about the whole tree.
    if (repo.prefix.empty())
        return {};
    // "top" makes the path count from the top of the work tree and "literal" keeps git from
    // reading '*' or '?' in it: prefix "app/src/" gives ":(top,literal)app/src/".
    return {":(top,literal)" + repo.prefix};
}

std::optional<std::int64_t> number(std::string_view text)
{
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be the number: "12" is read, "12a" or "" gives nothing.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

// Parses git log --raw -z (without rename detection): "commit ..." headers,
// then each change as a raw line and its path; a merge's combined line
// starts with one ':' per parent.
class LogParser {
public:
    LogParser(const GitRepository &repo, std::vector<GitCommit> &commits, bool projectFilesOnly)
        : m_repo(repo), m_commits(commits), m_projectFilesOnly(projectFilesOnly)
    {
    }

    void token(std::string_view t)
    {
        // With -z a raw line and its path come as two tokens, so the token after a raw line is
        // always its path, whatever it starts with.
        if (m_header) {
            path(t);
            return;
        }
        // A token that follows a path may start with the line end that closes the record before
        // it; it is dropped before the "commit " test. Tokens of neither kind are ignored.
        if (!t.empty() && t.front() == '\n')
            t.remove_prefix(1);
        if (t.rfind("commit ", 0) == 0)
            commit(t.substr(7));
        else if (!t.empty() && t.front() == ':')
            rawLine(t);
    }

private:
    void commit(std::string_view rest)
    {
        GitCommit c;
        // Each call gives the text up to the next space and moves rest past it; at the end rest is
        // empty.
        const auto word = [&rest]() {
            const std::size_t space = rest.find(' ');
            const std::string_view w = rest.substr(0, space);
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
            return w;
        };
        // The format's fields: %H the id, %ct the commit time as seconds, %cI the same time as ISO
        // text.
        c.id = std::string(word());
        c.time = number(word());
        c.date = std::string(word());
        // Email and name are split at the %x1f byte of the format, because a name may hold spaces.
        const std::size_t unit = rest.find('\x1f');
        c.authorEmail = std::string(rest.substr(0, unit));
        c.authorName = unit == std::string_view::npos ? std::string() : std::string(rest.substr(unit + 1));
        m_commits.push_back(std::move(c));
    }

    // ":oldmode newmode oldblob newblob status", or for a merge with n
    // parents "::" n+1 modes, n+1 blobs and the status letters.
    void rawLine(std::string_view t)
    {
        std::size_t parents = 0;
        // Counts the leading colons: 1 for an ordinary change, one per parent for a merge's
        // combined line.
        while (parents < t.size() && t[parents] == ':')
            ++parents;
        std::vector<std::string> fields;
        std::size_t at = parents;
        while (at < t.size()) {
            const std::size_t end = std::min(t.find(' ', at), t.size());
            fields.emplace_back(t.substr(at, end - at));
            at = end + 1;
        }
        // A line with too few fields is dropped, and no change waits for a path. An ordinary line
        // needs 5 fields, a merge of 2 parents 7.
        if (fields.size() < 2 * (parents + 1) + 1)
            return;
        GitChange c;
        c.oldMode = fields[0];
        // For "::m1 m2 m3 b1 b2 b3 MM" (2 parents) oldMode is m1, newMode m3, oldBlob b1 and
        // newBlob b3, and parents gets (m1, b1) and (m2, b2).
        c.newMode = fields[parents];
        c.oldBlob = fields[parents + 1];
        c.newBlob = fields[2 * parents + 1];
        // Only a merge lists its parents; an ordinary change keeps the list empty.
        if (parents > 1) {
            for (std::size_t i = 0; i < parents; ++i)
                c.parents.push_back(GitVersion{fields[i], fields[parents + 1 + i]});
        }
        m_header = std::move(c);
    }

    void path(std::string_view t)
    {
        GitChange c = std::move(*m_header);
        m_header.reset();
        // A change is kept only once a commit header has been read and if its path lies under the
        // folder; it is stored without the prefix.
        if (m_commits.empty() || t.substr(0, m_repo.prefix.size()) != m_repo.prefix)
            return;
        c.path = std::string(t.substr(m_repo.prefix.size()));
        if (m_projectFilesOnly && !isCountedName(fileName(c.path)))
            return;
        m_commits.back().changes.push_back(std::move(c));
    }

    const GitRepository &m_repo;
    std::vector<GitCommit> &m_commits;
    bool m_projectFilesOnly = false;
    std::optional<GitChange> m_header; // a raw line waiting for its path
};

// Splits output at NUL bytes, each piece to a function.
class NulSplitter {
public:
    explicit NulSplitter(std::function<void(std::string_view)> token) : m_token(std::move(token)) {}
    // runGit's pieces may end in the middle of a token. Its start waits in m_pending, and only a
    // NUL passes it on, so text after the last NUL is never handed on.
    void feed(std::string_view piece)
    {
        for (;;) {
            const std::size_t nul = piece.find('\0');
            if (nul == std::string_view::npos) {
                m_pending.append(piece);
                return;
            }
            // A token wholly inside this piece is passed as a view of the piece, without a copy.
            if (m_pending.empty()) {
                m_token(piece.substr(0, nul));
            } else {
                m_pending.append(piece.substr(0, nul));
                m_token(m_pending);
                m_pending.clear();
            }
            piece.remove_prefix(nul + 1);
        }
    }

private:
    std::function<void(std::string_view)> m_token;
    std::string m_pending;
};

} // namespace

Result<GitRepository> openRepository(const std::filesystem::path &folder, const std::string &revision,
                                     const std::atomic<bool> *stop)
{
    using Failure = Result<GitRepository>;
    // Used in the git commands that follow.
    const std::string name = nameOfPath(folder);
    // A revision is never an option of git's ("--output=FILE" would write).
    if (revision.empty() || revision.front() == '-')
        return Failure::failure("'" + revision + "' names no commit");
    // Usually one run of git answers everything: "true", the shallow flag,
    // the prefix, the top folder and the commit, a line each. Names may hold
    // line breaks of their own: the top is the absolute path that ends the
    // text before the commit's line, and holds the folder at the prefix.
    if (const auto all = gitOutput({"-C", name, "rev-parse", "--is-inside-work-tree", "--is-shallow-repository",
                                    "--show-prefix", "--show-toplevel", "--verify", "-q", revision + "^{commit}"},
                                   stop)) {
        std::string text = oneName(*all);
        const std::size_t idLine = text.rfind('\n');
        const std::size_t first = text.find('\n');
        const std::size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
        // The text must hold at least four lines: "true", the shallow flag, then prefix and top,
        // then after the last line end the commit's id.
        if (idLine != std::string::npos && second != std::string::npos && second < idLine
            && text.substr(0, first) == "true") {
            GitRepository repo;
            repo.shallow = text.substr(first + 1, second - first - 1) == "true";
            const std::string middle = text.substr(second + 1, idLine - second - 1); // prefix LF top
            // Prefix and top may hold line breaks of their own, so each line end of the middle is
            // tried as the split. The first one where top + "/" + prefix is a folder wins.
            // "src/\n/work/repo" splits at once and checks "/work/repo/src/". An empty prefix
            // gives "\n/work/repo".
            for (std::size_t at = middle.find('\n'); at != std::string::npos; at = middle.find('\n', at + 1)) {
                const std::string prefix = middle.substr(0, at);
                const std::string top = middle.substr(at + 1);
                std::error_code ec;
                if (std::filesystem::is_directory(pathFromName(top + "/" + prefix), ec)) {
                    repo.prefix = prefix;
                    repo.top = top;
                    return repo;
                }
            }
        }
    }
    // The single call failed (a bad revision fails it too) or its text fit no split; the questions
    // are asked one by one.
    if (stop && stop->load())
        return Failure::failure("stopped");
    // Something is amiss: asked one by one, git says what.
    const auto inside = gitOutput({"-C", name, "rev-parse", "--is-inside-work-tree"}, stop);
    if (!inside) {
        if (inside.reason().find("not a git repository") != std::string::npos)
            return Failure::failure("'" + name + "' is not in a git work tree");
        return Failure::failure(inside.reason());
    }
    // A bare repository answers "false", not a failure.
    if (firstLine(*inside) != "true")
        return Failure::failure("'" + name + "' is not in a git work tree (a bare repository has no folders to count)");
    GitRepository repo;
    const auto prefix = gitOutput({"-C", name, "rev-parse", "--show-prefix"}, stop);
    if (!prefix)
        return Failure::failure(prefix.reason());
    const auto top = gitOutput({"-C", name, "rev-parse", "--show-toplevel"}, stop);
    if (!top)
        return Failure::failure(top.reason());
    repo.prefix = oneName(*prefix);
    repo.top = oneName(*top);
    // Asked from the top, with --end-of-options, so the revision is never read as an option.
    if (const auto commit = gitOutput(
            {"-C", repo.top, "rev-parse", "--verify", "--quiet", "--end-of-options", revision + "^{commit}"}, stop);
        !commit) {
        // The reason is git's message, not its own text, except when the run was stopped.
        if (commit.reason() == "stopped")
            return Failure::failure("stopped");
        return Failure::failure(revision == "HEAD" ? "the repository has no commits yet"
                                                   : "'" + revision + "' names no commit of the repository");
    }
    const auto shallow = gitOutput({"-C", repo.top, "rev-parse", "--is-shallow-repository"}, stop);
    // A failure of this question is taken as not shallow.
    repo.shallow = shallow && firstLine(*shallow) == "true";
    return repo;
}

Result<std::vector<GitCommit>> readLog(const GitRepository &repo, const GitLogOptions &options)
{
    std::vector<GitCommit> commits;
    // Every choice that changes what log prints is given here; the rest is
    // fixed for every git command (core/history/Git).
    std::vector<std::string> args{"-C", repo.top, "log", "--raw", "-z", "--no-abbrev", "--reverse", "-O/dev/null",
                                  "--no-show-signature", "--no-notes", "--no-color", "--no-relative", "--no-ext-diff",
                                  "--no-textconv", "--encoding=UTF-8", "--ignore-submodules=none",
                                  "--format=commit %H %ct %cI %aE%x1f%aN", "--no-renames"};
    if (options.firstParent) {
        // Every commit of the line, those that change nothing under the folder too.
        args.insert(args.end(), {"--first-parent", "--diff-merges=first-parent", "--full-history", "--sparse"});
    } else {
        // Here every commit is read in topological order, and a merge shows only the paths that
        // differ from all its parents, as combined lines.
        args.insert(args.end(), {"--topo-order", "--diff-merges=dense-combined"});
    }
    args.push_back("--end-of-options");
    args.push_back(options.revision);
    // "--" keeps the pathspecs from being read as revisions.
    args.push_back("--");
    for (std::string &spec : pathspecs(repo))
        args.push_back(std::move(spec));
    LogParser parser(repo, commits, options.projectFilesOnly);
    // The parser fills commits while git is still printing. On failure the commits read so far are
    // thrown away.
    NulSplitter split([&](std::string_view t) { parser.token(t); });
    const ProcessResult log = runGit(args, {}, [&](std::string_view piece) {
        split.feed(piece);
        return true;
    }, options.stop);
    if (const Result<> went = gitWentThrough(log); !went)
        return Result<std::vector<GitCommit>>::failure(went.reason());
    return commits;
}

Result<RepositoryLog> readRepositoryLog(const std::filesystem::path &folder, const GitLogOptions &options,
                                        const std::function<void(const std::string &)> &progress)
{
    Result<GitRepository> repo = openRepository(folder, options.revision, options.stop);
    if (!repo)
        return Result<RepositoryLog>::failure(repo.reason());
    // Reported only after the repository opened; progress may be empty.
    if (progress)
        progress("Reading the history...");
    Result<std::vector<GitCommit>> commits = readLog(*repo, options);
    if (!commits)
        return Result<RepositoryLog>::failure(commits.reason());
    return RepositoryLog{std::move(*repo), std::move(*commits)};
}

Result<std::map<std::string, GitVersion>> readTree(const GitRepository &repo, const std::string &revision,
                                                   bool projectFilesOnly, const std::atomic<bool> *stop)
{
    std::map<std::string, GitVersion> files;
    // --full-tree gives paths from the top whatever the current folder, so the prefix test below
    // fits.
    std::vector<std::string> args{"-C", repo.top, "ls-tree", "-r", "-z", "--full-tree",
                                  revision + "^{commit}", "--"};
    for (std::string &spec : pathspecs(repo))
        args.push_back(std::move(spec));
    // "<mode> <type> <object>\t<path>"
    NulSplitter split([&](std::string_view t) {
        const std::size_t tab = t.find('\t');
        if (tab == std::string_view::npos)
            return;
        const std::string_view path = t.substr(tab + 1);
        if (path.substr(0, repo.prefix.size()) != repo.prefix)
            return;
        if (projectFilesOnly && !isCountedName(fileName(path)))
            return;
        const std::string_view head = t.substr(0, tab);
        const std::size_t a = head.find(' ');
        // The mode is before the first space and the object after the last one; the type between
        // them is not used. A head with a single space is skipped.
        const std::size_t b = head.rfind(' ');
        if (a == std::string_view::npos || b == a)
            return;
        // The map is ordered by the path relative to the folder.
        files[std::string(path.substr(repo.prefix.size()))] =
            GitVersion{std::string(head.substr(0, a)), std::string(head.substr(b + 1))};
    });
    const ProcessResult r = runGit(args, {}, [&](std::string_view piece) {
        split.feed(piece);
        return true;
    }, stop);
    if (const Result<> went = gitWentThrough(r); !went)
        return Result<std::map<std::string, GitVersion>>::failure(went.reason());
    return files;
}

std::string untrackedFolderReason(const GitRepository &repo, const std::string &folderName)
{
    std::string prefix = repo.prefix;
    // The trailing slash goes so that check-ignore gets the folder itself.
    if (!prefix.empty() && prefix.back() == '/')
        prefix.pop_back();
    const ProcessResult r = runGit({"-C", repo.top, "check-ignore", "-q", "--", prefix}, {},
                                   [](std::string_view) { return true; });
    // Status 0 means ignored. Any other result, git not starting included, is reported as not
    // tracked.
    if (r.started && r.exitCode == 0)
        return "'" + folderName + "' is ignored by git: it has no history";
    return "'" + folderName + "' is not tracked by git: it has no history";
}

std::vector<std::string> filesNotInHead(const GitRepository &repo, const Exclusions *exclusions,
                                        const std::atomic<bool> *stop)
{
    std::vector<std::string> found;
    std::unordered_set<std::string> seen;
    const auto take = [&](std::string_view path) {
        if (path.substr(0, repo.prefix.size()) != repo.prefix)
            return;
        std::string relative(path.substr(repo.prefix.size()));
        // seen keeps a path printed by both commands from being listed twice.
        if (isCountedPath(relative, exclusions) && seen.insert(relative).second)
            found.push_back(std::move(relative));
    };
    // Unlike pathspecs, an empty prefix here gives ":/", the whole tree from its top.
    const std::string spec = repo.prefix.empty() ? std::string(":/") : ":(top,literal)" + repo.prefix;
    // Files git does not track (ignored ones too), and files only added to the index.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"-C", repo.top, "ls-files", "-z", "--others", "--full-name", "--", spec},
          std::vector<std::string>{"-C", repo.top, "diff-index", "-z", "--cached", "--name-only", "--diff-filter=A",
                                   "--no-renames", "HEAD", "--", spec}}) {
        // Each command gets its own splitter, so a tail of the first output never runs into the
        // second. The results of the runs are not checked; only what each prints is used.
        NulSplitter split(take);
        runGit(args, {}, [&](std::string_view piece) {
            split.feed(piece);
            return true;
        }, stop);
    }
    // Sorted, so the order does not depend on git's output.
    std::sort(found.begin(), found.end());
    return found;
}

bool isRegularMode(const std::string &mode)
{
    // Only these three blob modes count as regular; links and submodules do not.
    return mode == "100644" || mode == "100755" || mode == "100664";
}

bool isCountedName(std::string_view name, bool otherFormats)
{
    return isProjectFileName(name) || (otherFormats && isOtherFormatFileName(name));
}

bool isCountedPath(const std::string &path, const Exclusions *exclusions, bool otherFormats)
{
    const std::size_t slash = path.rfind('/');
    // The name is checked first; exclusions are asked only about a name that counts.
    if (!isCountedName(slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1),
                       otherFormats))
        return false;
    if (!exclusions || exclusions->isEmpty())
        return true;
    // Each leading folder is checked as a folder: for "a/b/f" that is "a", then "a/b", then the
    // whole path as a file.
    for (std::size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at + 1)) {
        if (exclusions->excludes(std::string_view(path).substr(0, at), true))
            return false;
    }
    return !exclusions->excludes(path, false);
}

Result<> readBlobs(const GitRepository &repo, const std::vector<std::string> &blobs,
                   const std::function<void(const std::string &id)> &begin,
                   const std::function<void(std::string_view bytes)> &body,
                   const std::function<void(const std::string &id)> &end,
                   std::map<std::string, std::string> &unreadable, const std::atomic<bool> *stop)
{
    // Answers are matched to ids by their position, through next, not by the id git prints.
    std::size_t next = 0; // the first blob not yet answered
    while (next < blobs.size()) {
        // Every id not yet answered, one per line, is written to cat-file's input.
        std::string input;
        for (std::size_t i = next; i < blobs.size(); ++i) {
            input += blobs[i];
            input += '\n';
        }
        // "<id> blob <size>\n<bytes>\n", or "<id> missing\n".
        std::string line;
        std::size_t left = 0;
        // The reading state lasts across pieces: line holds a header line that has not ended, left
        // the bytes of the body still to come.
        enum { Header, Body, EndOfBlob } state = Header;
        const auto consume = [&](std::string_view piece) {
            while (!piece.empty()) {
                if (state == Body) {
                    const std::size_t n = std::min(left, piece.size());
                    body(piece.substr(0, n));
                    left -= n;
                    piece.remove_prefix(n);
                    if (left == 0) {
                        end(blobs[next]);
                        ++next;
                        state = EndOfBlob;
                    }
                    continue;
                }
                // The byte after a body is dropped without being looked at.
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
                const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
                line.clear();
                // An answer beyond the last id asked for makes consume return false.
                if (next >= blobs.size())
                    return false;
                if (rest.rfind("blob ", 0) == 0) {
                    const auto size = number(std::string_view(rest).substr(5));
                    // A size that is not a number makes consume return false.
                    if (!size || *size < 0)
                        return false;
                    left = std::size_t(*size);
                    begin(blobs[next]);
                    // An empty blob gets begin and end with no body call.
                    if (left == 0) {
                        end(blobs[next]);
                        ++next;
                        state = EndOfBlob;
                    } else {
                        state = Body;
                    }
                } else {
                    // Any other header, "missing" or an object of another type such as a tree,
                    // records the id as unreadable and goes on.
                    unreadable.emplace(blobs[next], rest == "missing" ? kMissing : "it is not a file (" + rest + ")");
                    ++next;
                }
            }
            return true;
        };
        const std::size_t startedAt = next;
        const ProcessResult cat = runGit({"-C", repo.top, "cat-file", "--batch"}, std::move(input), consume, stop);
        // A run that did not start or was stopped ends all reading, with its reason.
        if (!cat.started || cat.stopped)
            return gitWentThrough(cat);
        if (cat.exitCode == 0 && next >= blobs.size())
            break;
        // Every id has an answer: git's status does not matter then.
        if (next >= blobs.size())
            break;
        // git stopped at a blob it could not read: that blob is named, the
        // reading goes on after it. A failure that names no blob is git's own.
        const std::string says = gitSays(cat);
        // If no answer came in this round and git's message names a different object, the failure
        // is git's own. Without this check the loop could run git again forever.
        if (says.find(blobs[next]) == std::string::npos && next == startedAt)
            return Result<>::failure(says);
        // Example: with 5 ids and 2 answered, blobs[2] is marked with git's message and the next
        // round asks for ids 3 and 4 alone.
        unreadable.emplace(blobs[next], says);
        ++next;
    }
    // What "missing" hides: a damaged object is found but cannot be read;
    // git says why when asked for that object alone (a few at most).
    int asked = 0;
    for (auto &[id, reason] : unreadable) {
        // asked counts only missing reasons, so at most the first 20 of them are asked about
        // again.
        if (reason != kMissing || ++asked > 20)
            continue;
        const ProcessResult r = runGit({"-C", repo.top, "cat-file", "-p", id}, {}, [](std::string_view) { return true; },
                                       stop);
        // The reason changes only when git says "unable to unpack"; any other outcome leaves
        // kMissing.
        if (r.started && !r.stopped && r.exitCode != 0 && r.errorText.find("unable to unpack") != std::string::npos)
            reason = gitSays(r);
    }
    return Result<>::done();
}

std::vector<std::string> readRefNames(const GitRepository &repo, const std::atomic<bool> *stop)
{
    // Short names of branches and tags, one per line.
    const auto out = gitOutput({"-C", repo.top, "for-each-ref", "--format=%(refname:short)", "refs/heads", "refs/tags"},
                               stop);
    std::vector<std::string> names;
    // A failure gives an empty list, not a reason.
    if (!out)
        return names;
    for (std::size_t at = 0; at < out->size();) {
        const std::size_t lf = std::min(out->find('\n', at), out->size());
        // Empty lines are skipped.
        if (lf > at)
            names.push_back(out->substr(at, lf - at));
        at = lf + 1;
    }
    return names;
}

} // namespace counting
