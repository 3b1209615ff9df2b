#pragma once
// Where it hurts: the members of a project at a revision, each with how
// many commits changed its code (and by how many authors, and when last),
// ranked by changes times complexity. Complexity costs only in code that
// changes. Every commit reachable from the revision counts, on any branch:
// each commit against its parent, a merge only for its own edits (what it
// changed against every parent), so no edit counts twice. Read from the
// repository as the history is (core/history/GitLog), project files only:
// each distinct blob's members once. A member is its owner and name in its
// file: it keeps its identity when its file is renamed (git's rename
// detection), when lines around it move and when its signature changes;
// overloads (two members of one name at once) are told apart by their
// signature line. Authors are people as .mailmap names them: one e-mail or
// one name is one author. Owners are qualified by the project's manifest
// at the revision, as in a folder run.

#include "core/history/GitLog.h"
#include "core/walk/Exclusions.h"
#include "core/xojo/Structure.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace counting {

struct HotspotOptions {
    std::filesystem::path folder = ".";
    std::string revision = "HEAD";
    std::optional<std::int64_t> since; // only commits made since (committer time, seconds since 1970)
    const Exclusions *exclusions = nullptr;
    bool otherFormats = true; // projects in XML or binary format too, item by item
    const std::atomic<bool> *stop = nullptr; // set: the reading stops and fails
};

struct Hotspot {
    std::string owner;
    std::string name;
    std::string path; // at the revision, relative to the folder
    MemberKind kind = MemberKind::Method;
    std::int64_t line = 0;
    std::int64_t code = 0;
    std::int64_t complexity = 1;
    std::int64_t changes = 0; // commits in the window that changed its code lines (its making included)
    std::int64_t authors = 0; // their distinct authors
    std::string lastChanged;  // the committer date of the latest of them ("" when none)
    std::int64_t score() const { return changes * complexity; }
};

enum class HotspotOrder { Score, Changes, Complexity };

struct Hotspots {
    enum class Status { Complete, Damaged, Failed };
    Status status = Status::Complete;
    std::string error;
    bool shallow = false;
    std::int64_t commits = 0; // in the window, that changed project files under the folder
    std::vector<Hotspot> members; // those of the revision's tree
    // Versions that could not be read: changes in them are not counted,
    // and a file of the revision that cannot be read lists no members.
    std::vector<UnreadableVersion> unreadable;
};

Hotspots readHotspots(const HotspotOptions &options, const std::function<void(const std::string &)> &progress = {});

// Largest first by the order, ties by the others and then by file and line.
void rankHotspots(std::vector<Hotspot> &members, HotspotOrder order);

} // namespace counting
