#pragma once
// Subtotals of a run: per folder, per Xojo project or per file extension,
// and the same for the files of an earlier run, so two runs can be set side
// by side group by group.

#include "core/xojo/Structure.h"
#include "core/run/RunResults.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace report {

enum class GroupBy { Folder, Project, Extension };

std::optional<GroupBy> groupByFromName(std::string_view name); // "folder", "project", "extension"
std::string_view groupByName(GroupBy by);
std::string_view groupHeading(GroupBy by); // the first column's heading

inline constexpr std::string_view kNotInProject = "(not in a project)";

// A .xojo_project file found by the run, and the files it lists, each as a
// path relative to the same input.
struct ProjectManifestEntry {
    int input = 0;
    std::string relativePath;
    std::vector<std::string> members;
};

struct Group {
    enum class Kind { Input, Folder, Project, NotInProject, Extension };
    Kind kind = Kind::Folder;
    std::string name;
    int input = -1; // for inputs and folders
    std::int64_t files = 0;
    counting::RunTotals counts;
    counting::CategoryCounts categories; // of its files that have a structure
};
std::string_view groupKindName(Group::Kind kind);

// Groups in the order they were met, with a look-up by identity.
struct GroupSet {
    std::vector<Group> groups;
    std::unordered_map<std::string, std::size_t> index;

    Group &find(Group::Kind kind, int input, const std::string &name);
};

// Says which groups a file counts in. By folder a file counts in its own
// folder and in its input; by project in the first project (in discovery
// order) that lists it, else in "(not in a project)", a manifest counting in
// its own project; by extension in the group of its lower-case extension.
class Grouping {
public:
    Grouping(GroupBy by, std::vector<RunInput> inputs, std::vector<ProjectManifestEntry> manifests);

    GroupBy by() const { return m_by; }

    // The groups, one list for the whole run, in the order they are shown:
    // every project up front (even one with no counted file), inputs before
    // their folders, extensions in the order of the project extensions.
    GroupSet emptyGroups() const;
    // Adds the file to its groups, creating a group it meets for the first
    // time; recordedProject, from an earlier run's JSON, wins over the
    // manifests when given.
    void add(GroupSet &set, int input, const std::string &relativePath, const counting::RunTotals &counts,
             const std::string &recordedProject = {}, const counting::CategoryCounts *categories = nullptr) const;
    // Puts groups met through add() in their place.
    void order(std::vector<Group> &groups) const;

    // The project a file of this run belongs to, as shown ("" for none).
    std::string projectOf(int input, const std::string &relativePath) const;

private:
    std::string inputLabel(int input) const;
    std::string prefixed(int input, const std::string &relativePath) const;
    std::string key(int input, const std::string &relativePath) const;

    GroupBy m_by;
    std::vector<RunInput> m_inputs;
    std::vector<ProjectManifestEntry> m_manifests;
    std::unordered_map<std::string, int> m_projectOfFile; // key() -> index into m_manifests
};

struct Subtotals {
    GroupBy by = GroupBy::Folder;
    std::vector<Group> groups;
    counting::RunTotals totals;
    counting::CategoryCounts categories;
    std::int64_t files = 0;
};

Subtotals subtotals(const RunResults &results, const Grouping &grouping);


} // namespace report
