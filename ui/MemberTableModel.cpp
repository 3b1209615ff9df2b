#include "ui/MemberTableModel.h"

#include "counting/Summary.h"

namespace {

const char *const kHeadings[] = {"Owner", "Member", "Kind", "Code Lines", "Comment Lines", "Complexity", "Line", "File"};

} // namespace

MemberTableModel::MemberTableModel(std::shared_ptr<const report::RunResults> results,
                                   std::optional<std::size_t> fileIndex, QObject *parent)
    : QAbstractTableModel(parent), m_results(std::move(results))
{
    if (!m_results)
        return;
    if (fileIndex) {
        if (*fileIndex < m_results->files.size()) {
            const report::FileEntry &f = m_results->files[*fileIndex];
            if (f.structure) {
                m_unlisted = f.structure->unlistedMembers;
                m_members.reserve(f.structure->members.size());
                for (const counting::Member &m : f.structure->members)
                    m_members.push_back({&m, &f});
            }
        }
    } else {
        m_members = report::rankedMembers(*m_results, report::MemberOrder::Code);
        m_unlisted = report::unlistedMembers(*m_results);
    }
}

int MemberTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_members.size());
}

int MemberTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MemberTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const report::MemberEntry &e = entry(index.row());
    const counting::Member &m = *e.member;
    if (role == Qt::TextAlignmentRole) {
        const bool number = index.column() >= Code && index.column() != File;
        return QVariant::fromValue(Qt::Alignment(number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeading | Qt::AlignVCenter));
    }
    if (role == Qt::ToolTipRole && index.column() == File)
        return counting::visibleText(e.file->relativePath);
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (index.column()) {
    // Control characters in names show as escapes, as in the main list.
    case Owner: return counting::visibleText(e.owner());
    case Name: return counting::visibleText(e.name().toString());
    case Kind: return counting::memberKindName(m.kind);
    case Code: return QString::number(m.code);
    case Comment: return QString::number(m.comment);
    case Complexity: return QString::number(m.complexity);
    case File: return counting::visibleText(e.file->name);
    case Line: return QString::number(m.firstLine);
    default: return {};
    }
}

QVariant MemberTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) && section >= 0
        && section < ColumnCount)
        return QString::fromLatin1(kHeadings[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool MemberTableModel::less(int a, int b, int column) const
{
    const report::MemberEntry &x = entry(a);
    const report::MemberEntry &y = entry(b);
    switch (column) {
    case Owner: return x.owner().compare(y.owner(), Qt::CaseInsensitive) < 0;
    case Name: return x.name().compare(y.name(), Qt::CaseInsensitive) < 0;
    case Kind: return x.member->kind < y.member->kind;
    case Code: return x.member->code < y.member->code;
    case Comment: return x.member->comment < y.member->comment;
    case Complexity: return x.member->complexity < y.member->complexity;
    case File: return x.file->relativePath.compare(y.file->relativePath, Qt::CaseInsensitive) < 0;
    case Line: return x.member->firstLine < y.member->firstLine;
    default: return a < b;
    }
}

bool MemberTableModel::matches(int row, const QString &filter) const
{
    const report::MemberEntry &e = entry(row);
    return e.name().contains(filter, Qt::CaseInsensitive) || e.owner().contains(filter, Qt::CaseInsensitive)
        || e.file->relativePath.contains(filter, Qt::CaseInsensitive);
}

void MemberSortProxy::setFilterText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == m_filter)
        return;
    m_filter = trimmed;
    invalidateFilter();
}

bool MemberSortProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    return members()->less(left.row(), right.row(), left.column());
}

bool MemberSortProxy::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    return m_filter.isEmpty() || members()->matches(sourceRow, m_filter);
}
