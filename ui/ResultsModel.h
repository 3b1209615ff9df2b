#pragma once
// The rows of the results list: four text columns (file name, code lines,
// comment lines, total lines). Rows appended during a run are held back and
// shown in batches by flush(), so a list of a hundred thousand files fills
// as fast as the counting goes; rowCount() counts only rows shown.

#include "output/Summary.h"

#include <QAbstractTableModel>

#include <vector>

// The second line of a file row's tooltip.
inline const QString kInsightsHint = QStringLiteral("Double-click or Ctrl+I: where its lines sit (Insights)");

class ResultsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    static QStringList headings();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void removeAllRows();
    // Appends a row; it shows after the next flush().
    void appendRow(counting::ResultRow row);
    void flush();

    // Every row, pending ones included.
    qsizetype totalRows() const { return static_cast<qsizetype>(m_rows.size()); }
    const counting::ResultRow &row(qsizetype index) const { return m_rows.at(static_cast<std::size_t>(index)); }
    QString cell(qsizetype row, int column) const;
    // The index of the last row shown, -1 when there is none.
    int lastRowIndex() const { return m_shown - 1; }

private:
    std::vector<counting::ResultRow> m_rows;
    int m_shown = 0;
};
