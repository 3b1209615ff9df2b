/*
 * Serves the results list from a vector of ResultRow that may run ahead of what the view knows.
 * appendRow only stores, flush reports the new tail to the view in one insert, and rowCount and
 * data stop at m_shown. Separator rows read as empty in every column.
 */
#include "ui/ResultsModel.h"

#include "ui/QtText.h"

#include <QDir>

QStringList ResultsModel::headings()
{
    return {QStringLiteral("File Name"), QStringLiteral("Code Lines"), QStringLiteral("Comment Lines"),
            QStringLiteral("Total Lines")};
}

int ResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shown;
}

int ResultsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QString ResultsModel::cell(qsizetype row, int column) const
{
    // at() throws std::out_of_range past the vector, including on pending rows beyond m_shown.
    const counting::ResultRow &r = m_rows.at(static_cast<std::size_t>(row));
    if (r.separator)
        return {};
    switch (column) {
    case 0:
        return report::qtext(r.name);
    case 1:
        return QString::number(r.code);
    case 2:
        return QString::number(r.comment);
    case 3:
        return QString::number(r.total);
    default:
        return {};
    }
}

QVariant ResultsModel::data(const QModelIndex &index, int role) const
{
    // Rows appended but not yet flushed are hidden from the view even though m_rows holds them.
    if (!index.isValid() || index.row() >= m_shown)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        // A name's control characters are shown, not obeyed.
        const QString text = cell(index.row(), index.column());
        // Only the name column can hold control characters; numbers are shown as they are.
        return index.column() == 0 ? counting::visibleText(text) : text;
    }
    // The list shows names only, and real projects repeat them: a file row
    // tells its path in the chosen folder on hover and to screen readers.
    if (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) {
        const QString path = report::qtext(m_rows.at(static_cast<std::size_t>(index.row())).relativePath);
        // A row with no relative path, such as a separator, gets no tooltip and no description.
        if (path.isEmpty())
            return {};
        const QString shown = counting::visibleText(QDir::toNativeSeparators(path));
        // The tooltip also says how to see where the file's lines sit.
        return role == Qt::ToolTipRole ? shown + QLatin1Char('\n') + kInsightsHint : shown;
    }
    return {};
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        && section >= 0 && section < 4)
        return headings().at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void ResultsModel::removeAllRows()
{
    beginResetModel();
    m_rows.clear();
    // Clearing keeps the vector's capacity, so shrink_to_fit frees the memory of a large earlier
    // run.
    m_rows.shrink_to_fit();
    m_shown = 0;
    endResetModel();
}

void ResultsModel::appendRow(counting::ResultRow row)
{
    m_rows.push_back(std::move(row));
}

void ResultsModel::flush()
{
    const int total = static_cast<int>(m_rows.size());
    // Nothing new to show: returning here avoids a beginInsertRows whose last row comes before its
    // first.
    if (total == m_shown)
        return;
    // Example: with 100 shown and 250 stored, rows 100..249 are announced and m_shown becomes 250.
    beginInsertRows({}, m_shown, total - 1);
    m_shown = total;
    endInsertRows();
}
