#include "ui/MemberTableModel.h"
#include "ui/QtText.h"

#include "output/Summary.h"

#include <QLocale>
#include <QThread>

#include <algorithm>
#include <numeric>

struct MemberTableModel::Gathered {
    std::vector<report::MemberEntry> entries;
    std::vector<QString> owners;
    std::vector<QString> names;
    std::vector<QString> paths; // of the members' files
};

namespace {

const char *const kHeadings[] = {"Owner", "Member", "Kind", "Code Lines", "Comment Lines", "Complexity", "Line", "File"};

using report::MemberEntry;

// The members with their names and owners as Qt strings, made once on the
// worker thread for sorting and filtering.
using Gathered = MemberTableModel::Gathered;

// True when member a sorts before member b in column.
bool less(const Gathered &g, std::size_t a, std::size_t b, int column)
{
    const MemberEntry &x = g.entries[a];
    const MemberEntry &y = g.entries[b];
    switch (column) {
    case MemberTableModel::Owner: return g.owners[a].compare(g.owners[b], Qt::CaseInsensitive) < 0;
    case MemberTableModel::Name: return g.names[a].compare(g.names[b], Qt::CaseInsensitive) < 0;
    case MemberTableModel::Kind: return x.member->kind < y.member->kind;
    case MemberTableModel::Code: return x.member->code < y.member->code;
    case MemberTableModel::Comment: return x.member->comment < y.member->comment;
    case MemberTableModel::Complexity: return x.member->complexity < y.member->complexity;
    case MemberTableModel::File: return g.paths[a].compare(g.paths[b], Qt::CaseInsensitive) < 0;
    case MemberTableModel::Line: return x.member->firstLine < y.member->firstLine;
    default: return false;
    }
}

bool matches(const Gathered &g, std::size_t i, const QString &filter)
{
    return g.names[i].contains(filter, Qt::CaseInsensitive) || g.owners[i].contains(filter, Qt::CaseInsensitive)
        || g.paths[i].contains(filter, Qt::CaseInsensitive);
}

} // namespace

// One round of work for the worker thread: what it is given, and what it
// hands back. It reads only data that nothing changes while it runs.
struct MemberTableModel::Job {
    // Given.
    std::shared_ptr<const report::RunResults> results;
    std::optional<std::size_t> fileIndex;
    std::shared_ptr<const Gathered> members; // null: gather them first
    int column = Code;
    Qt::SortOrder order = Qt::DescendingOrder;
    QString filter;
    quint64 generation = 0;
    // Handed back.
    qint64 unlisted = 0;
    std::vector<int> rows;
    bool failed = false; // the job threw (out of memory): nothing is listed

    void run()
    {
        if (!members) {
            auto all = std::make_shared<Gathered>();
            std::vector<MemberEntry> *gathered = &all->entries;
            if (fileIndex) {
                if (*fileIndex < results->files.size()) {
                    const report::FileEntry &f = results->files[*fileIndex];
                    if (f.structure) {
                        unlisted = f.structure->unlistedMembers;
                        gathered->reserve(f.structure->members.size());
                        for (const counting::Member &m : f.structure->members)
                            gathered->push_back({&m, &f});
                    }
                }
            } else {
                *gathered = report::rankedMembers(*results, report::MemberOrder::Code);
                unlisted = report::unlistedMembers(*results);
            }
            all->owners.reserve(gathered->size());
            all->names.reserve(gathered->size());
            all->paths.reserve(gathered->size());
            for (const MemberEntry &e : *gathered) {
                all->owners.push_back(report::qtext(e.owner()));
                all->names.push_back(report::qtext(e.name()));
                all->paths.push_back(report::qtext(e.file->relativePath));
            }
            members = std::move(all);
        }
        const Gathered &all = *members;
        rows.reserve(all.entries.size());
        for (std::size_t i = 0; i < all.entries.size(); ++i) {
            if (filter.isEmpty() || matches(all, i, filter))
                rows.push_back(int(i));
        }
        // Stable, as a sort by clicking a heading is expected to be: equal
        // rows keep the order they had.
        if (order == Qt::AscendingOrder)
            std::stable_sort(rows.begin(), rows.end(),
                             [&](int a, int b) { return less(all, std::size_t(a), std::size_t(b), column); });
        else
            std::stable_sort(rows.begin(), rows.end(),
                             [&](int a, int b) { return less(all, std::size_t(b), std::size_t(a), column); });
    }
};

MemberTableModel::MemberTableModel(std::shared_ptr<const report::RunResults> results,
                                   std::optional<std::size_t> fileIndex, QObject *parent)
    : QAbstractTableModel(parent), m_results(std::move(results)), m_fileIndex(fileIndex)
{
    if (m_results)
        start();
}

MemberTableModel::~MemberTableModel()
{
    for (const QPointer<QThread> &thread : m_threads) {
        if (thread)
            thread->wait();
    }
}

void MemberTableModel::start()
{
    auto job = std::make_shared<Job>();
    job->results = m_results;
    job->fileIndex = m_fileIndex;
    job->members = m_members;
    job->column = m_column;
    job->order = m_order;
    job->filter = m_filter;
    job->generation = ++m_generation;
    ++m_pending;
    // The thread owns nothing but the job; if the table is gone when it
    // ends, the result is simply dropped.
    // The thread's last catch: a job that fails lists nothing rather than
    // ending the program (and the run's unsaved results with it).
    QThread *thread = QThread::create([job] {
        try {
            job->run();
        } catch (...) {
            job->rows.clear();
            job->failed = true;
        }
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, job] { finish(job); });
    std::erase_if(m_threads, [](const QPointer<QThread> &t) { return t.isNull(); });
    m_threads.emplace_back(thread);
    thread->start();
}

void MemberTableModel::finish(const std::shared_ptr<Job> &job)
{
    --m_pending;
    if (job->generation != m_generation)
        return; // a newer sort or filter is on its way
    beginResetModel();
    if (!m_members && !job->failed) {
        m_members = job->members;
        m_unlisted = job->unlisted;
    }
    m_rows = std::move(job->rows);
    endResetModel();
    Q_EMIT rowsReady();
}

const MemberEntry &MemberTableModel::entry(int row) const
{
    return m_members->entries[std::size_t(m_rows[std::size_t(row)])];
}

int MemberTableModel::memberCount() const
{
    return m_members ? int(m_members->entries.size()) : 0;
}

void MemberTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount || (column == m_column && order == m_order))
        return;
    m_column = column;
    m_order = order;
    if (m_results)
        start();
}

void MemberTableModel::setFilterText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == m_filter)
        return;
    m_filter = trimmed;
    if (m_results)
        start();
}

int MemberTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MemberTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MemberTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const MemberEntry &e = entry(index.row());
    const counting::Member &m = *e.member;
    if (role == Qt::TextAlignmentRole) {
        const bool number = index.column() >= Code && index.column() != File;
        return QVariant::fromValue(Qt::Alignment(number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeading | Qt::AlignVCenter));
    }
    if (role == Qt::ToolTipRole && index.column() == File)
        return counting::visibleText(report::qtext(e.file->relativePath));
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (index.column()) {
    // Control characters in names show as escapes, as in the main list.
    case Owner: return counting::visibleText(m_members->owners[std::size_t(m_rows[std::size_t(index.row())])]);
    case Name: return counting::visibleText(m_members->names[std::size_t(m_rows[std::size_t(index.row())])]);
    case Kind: return report::qtext(counting::memberKindName(m.kind));
    // Numbers in the user's locale, digits grouped; file names repeat in
    // real projects, so the file is its path in the chosen folder.
    case Code: return QLocale().toString(qlonglong(m.code));
    case Comment: return QLocale().toString(qlonglong(m.comment));
    case Complexity: return QLocale().toString(m.complexity);
    case File: return counting::visibleText(m_members->paths[std::size_t(m_rows[std::size_t(index.row())])]);
    case Line: return QLocale().toString(qlonglong(m.firstLine));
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
