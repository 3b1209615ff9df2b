#pragma once
// The Insights window: where one file's (or a whole run's) counted lines
// sit. A bar split by category with the figures beside it, and a sortable,
// filterable table of the members, largest first. It shows the results of
// a finished run as they are; it never counts anything itself.

#include "output/ResultFormats.h"
#include "ui/MemberTableModel.h"

#include <QWidget>

#include <memory>
#include <optional>

class CategoryBar;
class MemberTableModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class WinInsights final : public QWidget {
    Q_OBJECT
public:
    // fileIndex: one file of the results; none: the whole run.
    WinInsights(std::shared_ptr<const report::RunResults> results, std::optional<std::size_t> fileIndex,
                QWidget *parent = nullptr);

    CategoryBar *bar() const { return m_bar; }
    QLabel *heading() const { return m_heading; }
    QLabel *figure(counting::Category c, int column) const;
    QLineEdit *filter() const { return m_filter; }
    QTableView *members() const { return m_table; }
    QLabel *memberCount() const { return m_count; }
    QPushButton *closeButton() const { return m_close; }
    // True while the member table is being filled, sorted or filtered.
    bool membersPending() const;

private:
    void updateCount();

    std::shared_ptr<const report::RunResults> m_results;
    CategoryBar *m_bar = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_figures[counting::kCategoryCount + 1][2] = {};
    QLineEdit *m_filter = nullptr;
    QTableView *m_table = nullptr;
    MemberTableModel *m_model = nullptr;
    bool m_shownOnce = false; // the first rows have been shown
    int m_sortSection = MemberTableModel::Code; // the column the table was last sorted by
    QLabel *m_count = nullptr;
    QPushButton *m_close = nullptr;
};
