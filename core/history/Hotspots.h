#pragma once
// Where it hurts: the members of a project at a revision, each with how
// often its code changed on the first-parent line (and by how many
// authors, and when last), ranked by changes times complexity. Complexity
// costs only in code that changes. Read from the repository as the history
// is (core/history/GitLog): each distinct blob's members once, and each
// commit by the paths it changed. A member keeps its identity when its file
// is renamed (git's rename detection) and when lines around it move;
// overloads are told apart by their signature line.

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
    std::optional<std::string> since; // only changes in commits since (git's dates)
    const Exclusions *exclusions = nullptr;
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
    std::int64_t changes = 0; // commits in the window that changed its code lines
    std::int64_t authors = 0; // their distinct authors
    std::string lastChanged;  // the date of the latest of them ("" when none)
    std::int64_t score() const { return changes * complexity; }
};

enum class HotspotOrder { Score, Changes, Complexity };

struct Hotspots {
    enum class Status { Complete, Damaged, Failed };
    Status status = Status::Complete;
    std::string error;
    bool shallow = false;
    std::int64_t commits = 0; // in the window
    std::vector<Hotspot> members;
};

Hotspots readHotspots(const HotspotOptions &options, const std::function<void(const std::string &)> &progress = {});

// Largest first by the order, ties by the others and then by file and line.
void rankHotspots(std::vector<Hotspot> &members, HotspotOrder order);

} // namespace counting
