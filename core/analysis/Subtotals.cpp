/*
 * Sorts a run's files into subtotal groups by folder, project or extension. A Grouping keeps the
 * inputs and project manifests and maps each file, and each manifest file itself, to its project.
 * emptyGroups seeds the groups that must appear even with no files, add credits one file's counts
 * to its groups, and order sorts them. subtotals drives these over every file of the results in
 * that order.
 */
#include "core/analysis/Subtotals.h"

#include "core/text/Case.h"
#include "core/walk/Exclusions.h"

#include <algorithm>
#include <array>

namespace report {

namespace {

// A group's rank is its extension's place here; any other extension ranks 6, after all of these,
// and keeps the order it was first seen in.
constexpr std::array<std::string_view, 6> kExtensionOrder{
    ".xojo_code", ".xojo_window", ".xojo_menu", ".xojo_project", ".xojo_toolbar", ".xojo_report",
};

// Takes the lowercased text from the last dot, so "Win.XOJO_WINDOW" gives ".xojo_window"; a dot
// inside a folder name does not count, so "a.b/file" gives "(none)".
std::string extensionOf(const std::string &relativePath)
{
    const std::size_t dot = relativePath.rfind('.');
    const std::size_t slash = relativePath.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "(none)"; // a folder that could not be listed
    return text::toLowerText(std::string_view(relativePath).substr(dot));
}

// find returns end for an unlisted extension, so the distance is the list's size.
int extensionRank(const std::string &ext)
{
    const auto it = std::find(kExtensionOrder.begin(), kExtensionOrder.end(), ext);
    return static_cast<int>(it - kExtensionOrder.begin());
}

} // namespace

// Any other name gives nothing, so the caller can reject it.
std::optional<GroupBy> groupByFromName(std::string_view name)
{
    if (name == "folder")
        return GroupBy::Folder;
    if (name == "project")
        return GroupBy::Project;
    if (name == "extension")
        return GroupBy::Extension;
    return std::nullopt;
}

// Extension breaks out to the final return, so every path returns a name.
std::string_view groupByName(GroupBy by)
{
    switch (by) {
    case GroupBy::Folder:
        return "folder";
    case GroupBy::Project:
        return "project";
    case GroupBy::Extension:
        break;
    }
    return "extension";
}

std::string_view groupHeading(GroupBy by)
{
    switch (by) {
    case GroupBy::Folder:
        return "Folder";
    case GroupBy::Project:
        return "Project";
    case GroupBy::Extension:
        break;
    }
    return "Extension";
}

std::string_view groupKindName(Group::Kind kind)
{
    switch (kind) {
    case Group::Kind::Input:
        return "input";
    case Group::Kind::Folder:
        return "folder";
    case Group::Kind::Project:
        return "project";
    case Group::Kind::NotInProject:
        return "none";
    case Group::Kind::Extension:
        break;
    }
    return "extension";
}

// Manifest files are mapped first, a later duplicate entry overwriting an earlier one; members
// then use try_emplace, so they never displace a manifest file's own entry, and a file listed by
// several manifests belongs to the first.
Grouping::Grouping(GroupBy by, std::vector<RunInput> inputs, std::vector<ProjectManifestEntry> manifests)
    : m_by(by), m_inputs(std::move(inputs)), m_manifests(std::move(manifests))
{
    for (std::size_t i = 0; i < m_manifests.size(); ++i)
        m_projectOfFile.insert_or_assign(key(m_manifests[i].input, m_manifests[i].relativePath), static_cast<int>(i));
    for (std::size_t i = 0; i < m_manifests.size(); ++i) {
        for (const std::string &member : m_manifests[i].members)
            m_projectOfFile.try_emplace(key(m_manifests[i].input, member), static_cast<int>(i));
    }
}

// An input outside the list is labelled one-based, so input 2 reads "(folder 3)".
std::string Grouping::inputLabel(int input) const
{
    if (input >= 0 && input < static_cast<int>(m_inputs.size()))
        return m_inputs[static_cast<std::size_t>(input)].label;
    return "(folder " + std::to_string(input + 1) + ")";
}

// With a single input no label is needed; an empty path then reads ".", or just the label when
// there are several inputs.
std::string Grouping::prefixed(int input, const std::string &relativePath) const
{
    if (m_inputs.size() < 2)
        return relativePath.empty() ? std::string(".") : relativePath;
    return relativePath.empty() ? inputLabel(input) : inputLabel(input) + '/' + relativePath;
}

// The path is case-folded where the platform ignores case, so "Src/A" and "src/a" share a key
// there.
std::string Grouping::key(int input, const std::string &relativePath) const
{
    const bool ignoreCase = counting::Exclusions::platformCase() == counting::LetterCase::Ignored;
    return std::to_string(input) + ':' + (ignoreCase ? text::foldText(relativePath) : relativePath);
}

// Empty when no manifest claims the file; otherwise the manifest's own path, labelled like any
// other.
std::string Grouping::projectOf(int input, const std::string &relativePath) const
{
    const auto it = m_projectOfFile.find(key(input, relativePath));
    if (it == m_projectOfFile.end())
        return {};
    const ProjectManifestEntry &m = m_manifests[static_cast<std::size_t>(it->second)];
    return prefixed(m.input, m.relativePath);
}

// The id joins kind, input and name, so the same name under another kind or input is a separate
// group. The index stores positions, but the returned reference lasts only until the next new
// group grows the vector.
Group &GroupSet::find(Group::Kind kind, int input, const std::string &name)
{
    const std::string id = std::to_string(static_cast<int>(kind)) + ':' + std::to_string(input) + ':' + name;
    const auto [it, added] = index.try_emplace(id, groups.size());
    if (!added)
        return groups[it->second];
    Group g;
    g.kind = kind;
    g.input = input;
    g.name = name;
    groups.push_back(std::move(g));
    return groups.back();
}

// Zero-count groups so projects and inputs with no files still show; extension grouping seeds
// none.
GroupSet Grouping::emptyGroups() const
{
    GroupSet set;
    if (m_by == GroupBy::Project) {
        for (const ProjectManifestEntry &m : m_manifests)
            set.find(Group::Kind::Project, -1, prefixed(m.input, m.relativePath));
    } else if (m_by == GroupBy::Folder) {
        for (std::size_t i = 0; i < m_inputs.size(); ++i)
            set.find(Group::Kind::Input, static_cast<int>(i), m_inputs[i].label);
    }
    return set;
}

// By folder, a file counts twice: in its folder (unless its input is a single file) and in its
// input. With two inputs, input "app" and "src/a.xojo_code" bump "app/src/" and "app"; with one
// input a top-level file bumps "./". A recorded project overrides the manifest lookup.
void Grouping::add(GroupSet &set, int input, const std::string &relativePath, const counting::RunTotals &counts,
                   const std::string &recordedProject, const counting::CategoryCounts *categories) const
{
    auto bump = [&](Group::Kind kind, int groupInput, const std::string &name) {
        Group &g = set.find(kind, groupInput, name);
        g.files += 1;
        g.counts.code += counts.code;
        g.counts.comment += counts.comment;
        g.counts.lines += counts.lines;
        if (categories)
            g.categories += *categories;
    };
    switch (m_by) {
    case GroupBy::Folder: {
        const std::size_t slash = relativePath.rfind('/');
        const bool single = input >= 0 && input < static_cast<int>(m_inputs.size())
            && m_inputs[static_cast<std::size_t>(input)].singleFile;
        if (!single) {
            const std::string folder = slash == std::string::npos ? std::string() : relativePath.substr(0, slash);
            bump(Group::Kind::Folder, input,
                 (folder.empty() && m_inputs.size() < 2 ? std::string(".") : prefixed(input, folder)) + '/');
        }
        bump(Group::Kind::Input, input, inputLabel(input));
        break;
    }
    case GroupBy::Project: {
        const std::string project = recordedProject.empty() ? projectOf(input, relativePath) : recordedProject;
        if (project.empty() || project == kNotInProject)
            bump(Group::Kind::NotInProject, -1, std::string(kNotInProject));
        else
            bump(Group::Kind::Project, -1, project);
        break;
    }
    case GroupBy::Extension:
        bump(Group::Kind::Extension, -1, extensionOf(relativePath));
        break;
    }
}

// Each input sorts just before its folders, projects before the not-in-project group, extensions
// by their list rank; the stable sort keeps first-seen order among equals.
void Grouping::order(std::vector<Group> &groups) const
{
    auto rank = [&](const Group &g) -> std::pair<int, int> {
        switch (g.kind) {
        case Group::Kind::Input:
            return {g.input, 0};
        case Group::Kind::Folder:
            return {g.input, 1};
        case Group::Kind::Project:
            return {0, 0};
        case Group::Kind::NotInProject:
            return {1, 0};
        case Group::Kind::Extension:
            return {extensionRank(g.name), 0};
        }
        return {0, 0};
    };
    std::stable_sort(groups.begin(), groups.end(), [&](const Group &a, const Group &b) { return rank(a) < rank(b); });
}

// Totals come from the results, not from summing groups, since folder grouping counts each file
// twice; categories add up only over files that have a structure.
Subtotals subtotals(const RunResults &results, const Grouping &grouping)
{
    Subtotals s;
    s.by = grouping.by();
    GroupSet set = grouping.emptyGroups();
    for (const FileEntry &f : results.files) {
        counting::RunTotals counts;
        counts.add(f.counts);
        grouping.add(set, f.input, f.relativePath, counts, {}, f.structure ? &f.structure->categories : nullptr);
        if (f.structure)
            s.categories += f.structure->categories;
    }
    s.groups = std::move(set.groups);
    grouping.order(s.groups);
    s.totals = results.totals;
    s.files = static_cast<std::int64_t>(results.files.size());
    return s;
}

} // namespace report
