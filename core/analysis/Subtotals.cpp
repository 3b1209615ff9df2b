#include "core/analysis/Subtotals.h"

#include "core/walk/Exclusions.h"

#include <algorithm>
#include <array>

namespace report {

namespace {

const std::array<QString, 6> kExtensionOrder{
    QStringLiteral(".xojo_code"),    QStringLiteral(".xojo_window"),  QStringLiteral(".xojo_menu"),
    QStringLiteral(".xojo_project"), QStringLiteral(".xojo_toolbar"), QStringLiteral(".xojo_report"),
};

QString extensionOf(const QString &relativePath)
{
    const qsizetype dot = relativePath.lastIndexOf(u'.');
    const qsizetype slash = relativePath.lastIndexOf(u'/');
    if (dot < 0 || dot < slash)
        return QStringLiteral("(none)"); // a folder that could not be listed
    return relativePath.mid(dot).toLower();
}

int extensionRank(const QString &ext)
{
    const auto it = std::find(kExtensionOrder.begin(), kExtensionOrder.end(), ext);
    return static_cast<int>(it - kExtensionOrder.begin());
}

} // namespace

std::optional<GroupBy> groupByFromName(QStringView name)
{
    if (name == u"folder")
        return GroupBy::Folder;
    if (name == u"project")
        return GroupBy::Project;
    if (name == u"extension")
        return GroupBy::Extension;
    return std::nullopt;
}

QString groupByName(GroupBy by)
{
    switch (by) {
    case GroupBy::Folder:
        return QStringLiteral("folder");
    case GroupBy::Project:
        return QStringLiteral("project");
    case GroupBy::Extension:
        break;
    }
    return QStringLiteral("extension");
}

QString groupHeading(GroupBy by)
{
    switch (by) {
    case GroupBy::Folder:
        return QStringLiteral("Folder");
    case GroupBy::Project:
        return QStringLiteral("Project");
    case GroupBy::Extension:
        break;
    }
    return QStringLiteral("Extension");
}

QString groupKindName(Group::Kind kind)
{
    switch (kind) {
    case Group::Kind::Input:
        return QStringLiteral("input");
    case Group::Kind::Folder:
        return QStringLiteral("folder");
    case Group::Kind::Project:
        return QStringLiteral("project");
    case Group::Kind::NotInProject:
        return QStringLiteral("none");
    case Group::Kind::Extension:
        break;
    }
    return QStringLiteral("extension");
}

Grouping::Grouping(GroupBy by, std::vector<RunInput> inputs, std::vector<ProjectManifestEntry> manifests)
    : m_by(by), m_inputs(std::move(inputs)), m_manifests(std::move(manifests))
{
    for (std::size_t i = 0; i < m_manifests.size(); ++i)
        m_projectOfFile.insert(key(m_manifests[i].input, m_manifests[i].relativePath), static_cast<int>(i));
    for (std::size_t i = 0; i < m_manifests.size(); ++i) {
        for (const QString &member : m_manifests[i].members) {
            const QString k = key(m_manifests[i].input, member);
            if (!m_projectOfFile.contains(k))
                m_projectOfFile.insert(k, static_cast<int>(i));
        }
    }
}

QString Grouping::inputLabel(int input) const
{
    if (input >= 0 && input < static_cast<int>(m_inputs.size()))
        return m_inputs[static_cast<std::size_t>(input)].label;
    return QStringLiteral("(folder %1)").arg(input + 1);
}

QString Grouping::prefixed(int input, const QString &relativePath) const
{
    if (m_inputs.size() < 2)
        return relativePath.isEmpty() ? QStringLiteral(".") : relativePath;
    return relativePath.isEmpty() ? inputLabel(input) : inputLabel(input) + u'/' + relativePath;
}

QString Grouping::key(int input, const QString &relativePath) const
{
    const QString path = counting::Exclusions::platformCase() == counting::LetterCase::Ignored ? relativePath.toCaseFolded()
                                                                                      : relativePath;
    return QString::number(input) + u':' + path;
}

QString Grouping::projectOf(int input, const QString &relativePath) const
{
    const auto it = m_projectOfFile.constFind(key(input, relativePath));
    if (it == m_projectOfFile.constEnd())
        return QString();
    const ProjectManifestEntry &m = m_manifests[static_cast<std::size_t>(*it)];
    return prefixed(m.input, m.relativePath);
}

Group &GroupSet::find(Group::Kind kind, int input, const QString &name)
{
    const QString id = QString::number(static_cast<int>(kind)) + u':' + QString::number(input) + u':' + name;
    const auto it = index.constFind(id);
    if (it != index.constEnd())
        return groups[*it];
    Group g;
    g.kind = kind;
    g.input = input;
    g.name = name;
    index.insert(id, groups.size());
    groups.push_back(std::move(g));
    return groups.back();
}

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

void Grouping::add(GroupSet &set, int input, const QString &relativePath, const counting::RunTotals &counts,
                   const QString &recordedProject, const counting::CategoryCounts *categories) const
{
    auto bump = [&](Group::Kind kind, int groupInput, const QString &name) {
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
        const qsizetype slash = relativePath.lastIndexOf(u'/');
        const bool single = input >= 0 && input < static_cast<int>(m_inputs.size())
            && m_inputs[static_cast<std::size_t>(input)].singleFile;
        if (!single) {
            const QString folder = slash < 0 ? QString() : relativePath.left(slash);
            bump(Group::Kind::Folder, input, (folder.isEmpty() && m_inputs.size() < 2 ? QStringLiteral(".")
                                                                                      : prefixed(input, folder))
                                                 + u'/');
        }
        bump(Group::Kind::Input, input, inputLabel(input));
        break;
    }
    case GroupBy::Project: {
        const QString project = recordedProject.isEmpty() ? projectOf(input, relativePath) : recordedProject;
        if (project.isEmpty() || project == kNotInProject)
            bump(Group::Kind::NotInProject, -1, kNotInProject);
        else
            bump(Group::Kind::Project, -1, project);
        break;
    }
    case GroupBy::Extension:
        bump(Group::Kind::Extension, -1, extensionOf(relativePath));
        break;
    }
}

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

Subtotals subtotals(const RunResults &results, const Grouping &grouping)
{
    Subtotals s;
    s.by = grouping.by();
    GroupSet set = grouping.emptyGroups();
    for (const FileEntry &f : results.files) {
        counting::RunTotals counts;
        counts.add(f.counts);
        grouping.add(set, f.input, f.relativePath, counts, QString(), f.structure ? &f.structure->categories : nullptr);
        if (f.structure)
            s.categories += f.structure->categories;
    }
    s.groups = std::move(set.groups);
    grouping.order(s.groups);
    s.totals = results.totals;
    s.files = static_cast<qint64>(results.files.size());
    return s;
}

} // namespace report
