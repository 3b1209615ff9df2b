#pragma once
// The member table of the Insights window: one row per member of a run's
// results (owner, member, kind, code, comment, complexity, line, file).
//
// Gathering the members, sorting them and filtering them can take a good
// part of a second on a run of hundreds of thousands of members, so each
// of these is done on a worker thread: the table keeps showing what it
// showed (nothing, at first) until the new order is ready, and the window
// never stops answering. Sorting compares the values themselves, not their
// texts; it is stable, so equal rows keep their order.

#include "core/analysis/Insights.h"
#include "output/InsightFormats.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QThread;

class MemberTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Owner, Name, Kind, Code, Comment, Complexity, Line, File, ColumnCount };

    // fileIndex: the members of that file only; none: of every file. The
    // members are gathered at once, on a worker thread, largest first.
    MemberTableModel(std::shared_ptr<const report::RunResults> results, std::optional<std::size_t> fileIndex,
                     QObject *parent = nullptr);
    // Waits for the work under way (a sort takes well under a second), so
    // no thread outlives the table.
    ~MemberTableModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Puts the rows in this order on a worker thread; the rows change when
    // it is done (rowsReady).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Shows only the members whose name, owner or file holds the text
    // (letter case ignored); on a worker thread, like sorting.
    void setFilterText(const QString &text);

    // True while members are being gathered, sorted or filtered.
    bool isBusy() const { return m_pending != 0; }
    // True for the columns of numbers, which sort largest first at the
    // first click.
    static bool isNumberColumn(int column) { return column >= Code && column != File; }
    // Every member, shown or not (0 until they are gathered).
    int memberCount() const;
    // Members counted but not listed (past a file's limit).
    qint64 unlisted() const { return m_unlisted; }

    // The members as gathered once, with what sorting and filtering read.
    struct Gathered;

    // The member on a shown row, or none past the rows.
    const report::MemberEntry *memberAt(int row) const
    {
        return row >= 0 && row < rowCount() ? &entry(row) : nullptr;
    }

Q_SIGNALS:
    // The rows are those of the latest sort and filter.
    void rowsReady();

private:
    struct Job;
    void start();
    void finish(const std::shared_ptr<Job> &job);
    const report::MemberEntry &entry(int row) const;

    std::shared_ptr<const report::RunResults> m_results;
    std::optional<std::size_t> m_fileIndex;
    std::shared_ptr<const Gathered> m_members;
    std::vector<int> m_rows; // the shown rows, in order: indices into m_members
    int m_column = Code;
    Qt::SortOrder m_order = Qt::DescendingOrder;
    QString m_filter;
    qint64 m_unlisted = 0;
    quint64 m_generation = 0; // of the latest job; older ones are dropped
    int m_pending = 0;        // jobs started and not yet back
    std::vector<QPointer<QThread>> m_threads;
};
