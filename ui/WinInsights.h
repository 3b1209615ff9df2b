#pragma once
// The Insights window: where one file's (or a whole run's) counted lines
// sit. A bar split by category with the figures beside it, and a sortable,
// filterable table of the members, largest first. It shows the results of
// a finished run as they are; it never counts anything itself.

#include "core/analysis/Duplicates.h"
#include "output/ResultFormats.h"
#include "ui/MemberTableModel.h"

#include "core/analysis/Owners.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <unordered_map>

class CategoryBar;
class MemberTableModel;
class QLabel;
class QVBoxLayout;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class QTabWidget;

// What Insights shows; the copies and the owners, when given, were found
// off the window's thread (with the structure), else they are found when
// shown.
struct InsightsData {
    std::shared_ptr<const report::RunResults> results;
    std::shared_ptr<const report::Duplicates> copies;
    std::shared_ptr<const std::vector<report::OwnerEntry>> owners;
    QString failure; // why the structure could not be read, when it could not
};

class WinInsights final : public QWidget {
    Q_OBJECT
public:
    // fileIndex: one file of the results; none: the whole run. With
    // structurePending the results have no structure yet: the window says
    // it is being read, and shows everything once setResults brings it.
    WinInsights(InsightsData data, std::optional<std::size_t> fileIndex, QWidget *parent = nullptr,
                bool structurePending = false);
    // The results with their structure, for a window opened before it was read.
    void setResults(InsightsData data);

    CategoryBar *bar() const { return m_bar; }
    QLabel *heading() const { return m_heading; }
    QLabel *figure(counting::Category c, int column) const;
    QLineEdit *filter() const { return m_filter; }
    QTableView *members() const { return m_table; }
    QLabel *memberCount() const { return m_count; }
    // How much of the code shown is copied, and the copies of the member
    // selected in the table.
    QLabel *copiedCode() const { return m_copied; }
    QLabel *copiesOfSelected() const { return m_twins; }
    // The members grouped by owner, most method code first (a tab beside
    // the members).
    QTableWidget *owners() const { return m_owners; }
    // The groups of copies, a row for each member, largest redundancy
    // first (a third tab).
    QTableView *copies() const { return m_copyTable; }
    QTabWidget *tabs() const { return m_tabs; }
    QPushButton *closeButton() const { return m_close; }
    // True while the structure is being read or the member table is being
    // filled, sorted or filtered; until the structure is read, the parts
    // that show it are not there (null).
    bool membersPending() const;

private:
    void addHeading(QVBoxLayout *layout);
    void addBody();
    counting::CategoryCounts shownCategories() const;
    void addLegend(QVBoxLayout *layout, const counting::CategoryCounts &counts);
    void addCopiedLine(QVBoxLayout *layout);
    QWidget *makeMembersTab();
    QWidget *makeOwnersTab();
    QWidget *makeCopiesTab();
    void connectParts();
    void updateCount();
    // Names the copies of the member in that row of the member table, or
    // of that member.
    void showCopiesOf(int row);
    void showCopiesOf(const report::MemberEntry *member);
    const report::MemberEntry *copyRowAt(int row) const;

    std::shared_ptr<const report::RunResults> m_results;
    std::optional<std::size_t> m_fileIndex; // one file's insights, or the whole run's
    bool m_structurePending = false;
    QString m_failure; // why the structure could not be read
    QVBoxLayout *m_layout = nullptr;
    QLabel *m_waiting = nullptr; // while the structure is read
    qint64 m_ownerCount = 0;
    qint64 m_copyGroupCount = 0;
    CategoryBar *m_bar = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_figures[counting::kCategoryCount + 1][2] = {};
    QLineEdit *m_filter = nullptr;
    QTableView *m_table = nullptr;
    MemberTableModel *m_model = nullptr;
    bool m_shownOnce = false; // the first rows have been shown
    int m_sortSection = MemberTableModel::Code; // the column the table was last sorted by
    QLabel *m_count = nullptr;
    QLabel *m_copied = nullptr;
    QLabel *m_twins = nullptr;
    QTableWidget *m_owners = nullptr;
    QTableView *m_copyTable = nullptr;
    std::vector<report::MemberEntry> m_copyRows; // the copies table's members, row by row
    std::vector<std::size_t> m_copyGroups;       // and their groups
    QTabWidget *m_tabs = nullptr;
    // Copied code in the run, and each member's group of copies.
    std::shared_ptr<const report::Duplicates> m_copies;
    std::shared_ptr<const std::vector<report::OwnerEntry>> m_allOwners;
    std::unordered_map<const counting::Member *, std::size_t> m_groupOf;
    QPushButton *m_close = nullptr;
};
