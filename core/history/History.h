#pragma once
// How a project's lines grew, commit by commit, read from its git
// repository with the git program: the first-parent line of a revision,
// oldest first, and for each commit the files, code, comment and total
// lines (and with categories, the lines by category) of the project
// files under a folder, counted by the same rules as a folder run. Blobs
// are read straight from the object store (git cat-file --batch): nothing
// is checked out, the work tree and the index are never touched. Each
// distinct blob is counted once, and a commit's figures come from its
// parent's by the paths it changed. A version of a file that cannot be
// read is an error for that file in those commits; the history goes on.

#include "core/history/GitLog.h"
#include "core/walk/Exclusions.h"
#include "core/xojo/LineCounter.h"
#include "core/xojo/Structure.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace counting {

struct HistoryOptions {
    std::filesystem::path folder = ".";   // in a git work tree; only the tree under it counts
    std::string revision = "HEAD";
    // Only the commits made in this span (committer time, seconds since
    // 1970, both ends included) are listed; each still counts the whole tree.
    std::optional<std::int64_t> since;
    std::optional<std::int64_t> until;
    const Exclusions *exclusions = nullptr; // paths relative to folder
    bool categories = false;              // the lines by category too
    // Projects and items in XML or binary format count too, item by item
    // as the text format would hold them.
    bool otherFormats = true;
    const std::atomic<bool> *stop = nullptr; // set: the reading stops and fails
};

struct HistoryPoint {
    std::string commit; // full id
    std::string date;   // committer date, ISO 8601
    std::int64_t files = 0;
    std::int64_t code = 0;
    std::int64_t comment = 0;
    std::int64_t total() const { return code + comment; }
    CategoryCounts categories;
};

struct History {
    enum class Status {
        Complete,
        Damaged, // some versions of files could not be read (unreadable)
        Failed,  // nothing could be read: error says why
    };
    Status status = Status::Complete;
    std::string error;               // Failed or Damaged: the cause, for people
    std::vector<HistoryPoint> points; // oldest first
    bool shallow = false;            // the repository is a shallow clone: history starts at points.front()
    std::int64_t links = 0;          // links in the trees, skipped
    std::int64_t submodules = 0;     // submodules in the trees, skipped
    std::vector<UnreadableVersion> unreadable;
    // Project files in the folder that HEAD does not hold (new, uncommitted
    // or ignored work): the history leaves them out. Read for HEAD only.
    std::vector<std::string> notInHead;
};

// Reads the history; progress, if given, is told what is being done.
History readHistory(const HistoryOptions &options, const std::function<void(const std::string &)> &progress = {});

} // namespace counting
