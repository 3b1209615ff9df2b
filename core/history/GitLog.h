#pragma once
// Reading a git repository with the git program, for the history and the
// hotspots: where a folder lies in its repository, the first-parent line
// of a revision with what each commit changed, and the bytes of blobs.
// Only reads: nothing is checked out, the work tree and the index are
// never touched.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace counting {

class Exclusions;

struct GitRepository {
    std::string top;    // the work tree's top folder
    std::string prefix; // the folder's path in it, "" or ending in '/'
    bool shallow = false;
};

// The repository the folder lies in, with revision checked to name a
// commit; nothing and error (one line for people) when it cannot be used.
std::optional<GitRepository> openRepository(const std::filesystem::path &folder, const std::string &revision,
                                            std::string &error);

struct GitChange {
    std::string oldMode, newMode, oldBlob, newBlob;
    std::string oldPath; // a rename's earlier path (relative to the folder), else empty
    std::string path;    // relative to the folder
};

struct GitCommit {
    std::string id, date, author;
    std::int64_t time = 0; // committer time, seconds since 1970
    std::vector<GitChange> changes;
};

struct GitLogOptions {
    std::string revision = "HEAD";
    std::optional<std::string> since, until;
    bool renames = false; // git's rename detection; else a rename is a deletion and an addition
    const std::atomic<bool> *stop = nullptr; // set: git is stopped and the reading fails
};

// The first-parent line of the revision, oldest first, each commit with
// the changes (against its first parent; everything for the first) of the
// paths under the folder. Counts the links and submodules added.
bool readFirstParentLog(const GitRepository &repo, const GitLogOptions &options, std::vector<GitCommit> &commits,
                        std::string &error);

// The repository the folder lies in and its first-parent line, as the
// two above read them (progress hears when the line is being read);
// nothing and error when either cannot be read.
struct FirstParentLine {
    GitRepository repo;
    std::vector<GitCommit> commits;
};
std::optional<FirstParentLine> readFirstParentLine(const std::filesystem::path &folder, const GitLogOptions &options,
                                                   const std::function<void(const std::string &)> &progress,
                                                   std::string &error);

// The mode of a regular file.
bool isRegularMode(const std::string &mode);
// Whether a path (relative to the folder) is counted: a project file, not
// left out by the exclusions nor by a folder above it.
bool isCountedPath(const std::string &path, const Exclusions *exclusions);

// Reads the blobs; each one's bytes go to body piece by piece, begun by
// begin(id) and ended by end(id). A blob that cannot be read is named in
// missing. False with error when git fails.
bool readBlobs(const GitRepository &repo, const std::unordered_set<std::string> &blobs,
               const std::function<void(const std::string &id)> &begin,
               const std::function<void(std::string_view bytes)> &body,
               const std::function<void(const std::string &id)> &end, std::string &missing, std::string &error,
               const std::atomic<bool> *stop = nullptr);

} // namespace counting
