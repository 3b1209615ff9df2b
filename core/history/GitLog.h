#pragma once
// Reading a git repository with the git program (core/history/Git), for
// the history and the hotspots: where a folder lies in its repository, the
// commits of a revision with what each changed, the files of a commit, and
// the bytes of blobs. Only reads: nothing is checked out, the work tree and
// the index are never touched.

#include "core/Result.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace counting {

class Exclusions;

struct GitRepository {
    std::string top;    // the work tree's top folder
    std::string prefix; // the folder's path in it, "" or ending in '/'
    bool shallow = false;
};

// The repository the folder lies in, with revision checked to name a
// commit; why not (for people) when it cannot be used.
Result<GitRepository> openRepository(const std::filesystem::path &folder, const std::string &revision,
                                     const std::atomic<bool> *stop = nullptr);

struct GitVersion {
    std::string mode, blob; // mode "000000": no file there
};

// A rename is a deletion and an addition (git's rename detection would read
// every added and deleted file, project file or not).
struct GitChange {
    std::string oldMode, newMode, oldBlob, newBlob;
    std::string oldPath; // a rename's earlier path, where the hotspots pair a deletion with an addition
    std::string path;    // relative to the folder
    // A merge's own change (read whole, not against its first parent): the
    // path's version in each parent; oldMode and oldBlob are the first's.
    std::vector<GitVersion> parents;
};

struct GitCommit {
    std::string id, date; // date: the committer's, ISO 8601
    std::string authorName, authorEmail; // as .mailmap gives them
    std::optional<std::int64_t> time; // committer time, seconds since 1970; nothing when git's cannot be read
    std::vector<GitChange> changes;
};

// A version of a file that could not be read: what it stands for is left
// out (for the history: the file counts with no lines in those commits).
struct UnreadableVersion {
    std::string path;   // relative to the folder
    std::string object; // the blob's id
    std::string commit; // the first commit whose tree holds it there
    std::string reason; // git's word
};

struct GitLogOptions {
    std::string revision = "HEAD";
    // The first-parent line (each merge against its first parent); else
    // every commit reachable, each merge with only its own edits (the
    // paths it changed against every parent).
    bool firstParent = true;
    bool projectFilesOnly = false; // only the changes of paths with a project file's name (any format)
    const std::atomic<bool> *stop = nullptr; // set: git is stopped and the reading fails
};

// The commits of the revision, oldest first, each with its changes of the
// paths under the folder.
Result<std::vector<GitCommit>> readLog(const GitRepository &repo, const GitLogOptions &options);

// The repository the folder lies in and the commits, as the two above read
// them (progress hears when the log is being read); why not when either
// cannot be read.
struct RepositoryLog {
    GitRepository repo;
    std::vector<GitCommit> commits;
};
Result<RepositoryLog> readRepositoryLog(const std::filesystem::path &folder, const GitLogOptions &options,
                                        const std::function<void(const std::string &)> &progress);

// The files under the folder in the revision's tree: path (relative to the
// folder) -> version.
Result<std::map<std::string, GitVersion>> readTree(const GitRepository &repo, const std::string &revision,
                                                   bool projectFilesOnly, const std::atomic<bool> *stop = nullptr);

// Why a folder with no history has none: it is ignored or not tracked.
std::string untrackedFolderReason(const GitRepository &repo, const std::string &folderName);

// Project files in the folder's work tree that HEAD's tree does not hold
// (new, uncommitted or ignored work), relative to the folder.
std::vector<std::string> filesNotInHead(const GitRepository &repo, const Exclusions *exclusions,
                                        const std::atomic<bool> *stop = nullptr);

// The mode of a regular file.
bool isRegularMode(const std::string &mode);
// Whether a file's name is a project file's, in the text format or (with
// otherFormats) in XML or binary format.
bool isCountedName(std::string_view name, bool otherFormats = true);
// Whether a path (relative to the folder) is counted: a project file, not
// left out by the exclusions nor by a folder above it.
bool isCountedPath(const std::string &path, const Exclusions *exclusions, bool otherFormats = true);

// Reads the blobs, in the order given; each one's bytes go to body piece by
// piece, begun by begin(id) and ended by end(id). A blob that cannot be
// read (missing, or damaged: git stops at it and is started again after
// it) is named in unreadable with git's message, and the reading goes on.
// A failure only when git cannot be run or is stopped.
Result<> readBlobs(const GitRepository &repo, const std::vector<std::string> &blobs,
                   const std::function<void(const std::string &id)> &begin,
                   const std::function<void(std::string_view bytes)> &body,
                   const std::function<void(const std::string &id)> &end,
                   std::map<std::string, std::string> &unreadable, const std::atomic<bool> *stop = nullptr);

// The branches and tags of the repository, for a choice of what to read.
std::vector<std::string> readRefNames(const GitRepository &repo, const std::atomic<bool> *stop = nullptr);

} // namespace counting
