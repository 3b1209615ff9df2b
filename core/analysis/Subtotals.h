#pragma once
// Subtotals of a run: per folder, per Xojo project or per file extension,
// and the same for the files of an earlier run, so two runs can be set side
// by side group by group.

#include "core/xojo/Structure.h"
#include "core/run/RunResults.h"

#include <QHash>
#include <QJsonObject>

#include <optional>

namespace report {

enum class GroupBy { Folder, Project, Extension };

std::optional<GroupBy> groupByFromName(QStringView name); // "folder", "project", "extension"
QString groupByName(GroupBy by);
QString groupHeading(GroupBy by); // the first column's heading

inline const QString kNotInProject = QStringLiteral("(not in a project)");

// A .xojo_project file found by the run, and the files it lists, each as a
// path relative to the same input.
struct ProjectManifestEntry {
    int input = 0;
    QString relativePath;
    QStringList members;
};

struct Group {
    enum class Kind { Input, Folder, Project, NotInProject, Extension };
    Kind kind = Kind::Folder;
    QString name;
    int input = -1; // for inputs and folders
    qint64 files = 0;
    counting::RunTotals counts;
    counting::CategoryCounts categories; // of its files that have a structure
};
QString groupKindName(Group::Kind kind);

// Groups in the order they were met, with a look-up by identity.
struct GroupSet {
    std::vector<Group> groups;
    QHash<QString, std::size_t> index;

    Group &find(Group::Kind kind, int input, const QString &name);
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
    void add(GroupSet &set, int input, const QString &relativePath, const counting::RunTotals &counts,
             const QString &recordedProject = QString(), const counting::CategoryCounts *categories = nullptr) const;
    // Puts groups met through add() in their place.
    void order(std::vector<Group> &groups) const;

    // The project a file of this run belongs to, as shown ("" for none).
    QString projectOf(int input, const QString &relativePath) const;

private:
    QString inputLabel(int input) const;
    QString prefixed(int input, const QString &relativePath) const;
    QString key(int input, const QString &relativePath) const;

    GroupBy m_by;
    std::vector<RunInput> m_inputs;
    std::vector<ProjectManifestEntry> m_manifests;
    QHash<QString, int> m_projectOfFile; // key() -> index into m_manifests
};

struct Subtotals {
    GroupBy by = GroupBy::Folder;
    std::vector<Group> groups;
    counting::RunTotals totals;
    counting::CategoryCounts categories;
    qint64 files = 0;
};

Subtotals subtotals(const RunResults &results, const Grouping &grouping);


} // namespace report
