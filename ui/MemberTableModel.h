#pragma once
// The member table of the Insights window: one row per member of a run's
// results (owner, member, kind, code, comment, complexity, line, file), and
// the proxy that sorts and filters it. Sorting compares the values
// themselves, not their texts, so a run with hundreds of thousands of
// members sorts in a blink.

#include "report/Insights.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <memory>
#include <optional>
#include <vector>

class MemberTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Owner, Name, Kind, Code, Comment, Complexity, Line, File, ColumnCount };

    // fileIndex: the members of that file only; none: of every file.
    MemberTableModel(std::shared_ptr<const report::RunResults> results, std::optional<std::size_t> fileIndex,
                     QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const report::MemberEntry &entry(int row) const { return m_members.at(std::size_t(row)); }
    // True when row a sorts before row b in column.
    bool less(int a, int b, int column) const;
    // True when the filter text is in the row's owner, name or file.
    bool matches(int row, const QString &filter) const;
    // Members counted but not listed (past a file's limit).
    qint64 unlisted() const { return m_unlisted; }

private:
    std::shared_ptr<const report::RunResults> m_results;
    std::vector<report::MemberEntry> m_members;
    qint64 m_unlisted = 0;
};

class MemberSortProxy final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setFilterText(const QString &text);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    const MemberTableModel *members() const { return static_cast<const MemberTableModel *>(sourceModel()); }
    QString m_filter;
};
