/*
 * Shows where the lines of one file, or of the whole run, sit. It does this with a category bar
 * and legend, a line on copied code, and tabs of members, owners and copy groups. Below them is a
 * line naming the copies of the selected member, and at the bottom a count of what the shown tab
 * lists. m_groupOf maps each member in a copy group to that group's index and is shared by the
 * copied line, the Copies tab and the copies line. A window made with its structure still pending
 * shows only a waiting line until setResults hands it the data. Then addBody and connectParts
 * build and wire the parts that depend on it.
 */
#include "ui/WinInsights.h"
#include "ui/QtText.h"

#include "output/Summary.h"
#include "core/analysis/Insights.h"
#include "core/analysis/Owners.h"
#include "output/DuplicateFormats.h"
#include "output/InsightFormats.h"
#include "ui/CategoryBar.h"
#include "ui/MemberTableModel.h"
#include "ui/NumberItem.h"

#include <QTabWidget>
#include <QAbstractTableModel>
#include <QLocale>
#include <QTableWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using counting::Category;
using counting::kCategoryCount;

namespace {

// A small square in a category's colour, for the legend.
class Swatch final : public QWidget {
public:
    Swatch(Category c, QWidget *parent) : QWidget(parent), m_category(c)
    {
        // A square two pixels smaller than a line of text.
        setFixedSize(fontMetrics().height() - 2, fontMetrics().height() - 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), CategoryBar::colour(m_category, palette()));
        p.setPen(palette().color(QPalette::Mid));
        // Shrunk by a pixel so the outline's right and bottom edges fall inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    Category m_category;
};

QLabel *numberLabel(const QString &text, const QString &accessible, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setAccessibleName(accessible);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// The groups of copies, a row for each member, each cell made when it is
// shown: a run with tens of thousands of copies opens at once.
class CopiesModel final : public QAbstractTableModel {
public:
    // Keeps references only, so the results, the copies and both row vectors must outlive the
    // model and must not change while it is in use. Cells are built in data() as each is asked
    // for.
    CopiesModel(const report::RunResults &results, const report::Duplicates &copies,
                const std::vector<report::MemberEntry> &rows, const std::vector<std::size_t> &groups, QObject *parent)
        : QAbstractTableModel(parent), m_results(results), m_copies(copies), m_rows(rows), m_groups(groups)
    {
    }
    // A flat table: no index has children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 8; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char *const titles[] = {"Group", "Redundant Lines", "Owner", "Member", "Kind", "Code Lines", "Line", "File"};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 8)
            return {};
        return QString::fromLatin1(titles[section]);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(m_rows.size()))
            return {};
        // Group, Redundant Lines, Code Lines and Line are numbers and are right-aligned.
        const bool number = index.column() <= 1 || index.column() == 5 || index.column() == 6;
        if (role == Qt::TextAlignmentRole)
            return number ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        const report::MemberEntry &e = m_rows[std::size_t(index.row())];
        // m_groups runs beside m_rows, giving each row's group index.
        const std::size_t g = m_groups[std::size_t(index.row())];
        switch (index.column()) {
        // Groups are shown from 1: group index 0 is shown as 1.
        case 0: return QLocale().toString(qlonglong(g) + 1);
        case 1: return QLocale().toString(qlonglong(m_copies.groups[g].redundantLines()));
        case 2: return counting::visibleText(report::qtext(e.owner()));
        case 3: return counting::visibleText(report::qtext(e.name()));
        case 4: return report::qtext(counting::memberKindName(e.member->kind));
        case 5: return QLocale().toString(qlonglong(e.member->code));
        case 6: return QLocale().toString(qlonglong(e.member->firstLine));
        // Column 7, the file.
        default: return counting::visibleText(report::qtext(report::displayPath(m_results, *e.file)));
        }
    }

private:
    const report::RunResults &m_results;
    const report::Duplicates &m_copies;
    const std::vector<report::MemberEntry> &m_rows;
    const std::vector<std::size_t> &m_groups;
};

// A read-only table of rows picked one at a time, its rows as tall as the
// member table's; text columns get room for the given number of typical
// characters (0: their heading), number columns fit their heading, and
// the last takes what is left.
void setUpTable(QTableView *table, std::initializer_list<int> textChars)
{
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setTabKeyNavigation(false);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideMiddle); // a path keeps its start and its file name
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are a line of text plus 6 pixels tall.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setStretchLastSection(true);
    const QFontMetrics fm = table->horizontalHeader()->fontMetrics();
    const auto *chars = textChars.begin();
    for (int c = 0; c < table->model()->columnCount(); ++c) {
        // A column is at least its heading plus two line-heights of padding. A text column is
        // widened to its count of average characters: {20, 18, 11} gives the first three columns
        // room for 20, 18 and 11 characters. A 0, or a column past the list, keeps the heading's
        // width.
        const int heading = fm.horizontalAdvance(table->model()->headerData(c, Qt::Horizontal).toString()) + 2 * fm.height();
        const int text = c < int(textChars.size()) ? fm.averageCharWidth() * chars[c] : 0;
        table->setColumnWidth(c, std::max(heading, text));
    }
}

} // namespace

namespace {

QString count(qint64 n)
{
    return QLocale().toString(n);
}

// "1 line", "2 lines", numbers as the locale writes them.
QString linesText(qint64 n)
{
    // Only exactly 1 is singular, so 0 gives "0 lines".
    return count(n) + (n == 1 ? QStringLiteral(" line") : QStringLiteral(" lines"));
}

} // namespace

WinInsights::WinInsights(InsightsData data, std::optional<std::size_t> fileIndex, QWidget *parent,
                         bool structurePending)
    : QWidget(parent, Qt::Window), m_results(std::move(data.results)), m_fileIndex(fileIndex),
      m_structurePending(structurePending), m_failure(std::move(data.failure)), m_copies(std::move(data.copies)),
      m_allOwners(std::move(data.owners))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("winInsights"));
    m_layout = new QVBoxLayout(this);
    addHeading(m_layout);

    auto *bottom = new QHBoxLayout;
    m_count = new QLabel(this);
    m_count->setAccessibleName(QStringLiteral("Members shown"));
    bottom->addWidget(m_count, 1);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setAutoDefault(false);
    bottom->addWidget(m_close);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QWidget::close);

    // The parts are not built here, so the table, model, tabs and copies table stay null until
    // setResults. The layout is heading, waiting line, stretch and bottom row, the order
    // setResults undoes.
    if (m_structurePending) {
        // The window's run counted lines only; where they sit is read now,
        // off the window's thread, the first time Insights is asked for.
        const std::size_t files = m_results ? m_results->files.size() : 0;
        m_waiting = new QLabel(QStringLiteral("Reading where the lines of %1 sit, and the members…")
                                   .arg(files == 1 ? QStringLiteral("1 file") : count(qint64(files)) + QStringLiteral(" files")),
                               this);
        m_waiting->setAccessibleName(QStringLiteral("Reading"));
        m_layout->addWidget(m_waiting);
        m_layout->addStretch(1);
        m_layout->addLayout(bottom);
        m_count->setText(QStringLiteral("Reading members..."));
        resize(900, 620);
        return;
    }
    addBody();
    m_layout->addLayout(bottom);
    connectParts();
    updateCount();
    resize(900, 620);
    m_table->setFocus();
}

void WinInsights::setResults(InsightsData data)
{
    // Only a pending window takes results, so a second call does nothing.
    if (!m_structurePending)
        return;
    m_results = std::move(data.results);
    m_copies = std::move(data.copies);
    m_allOwners = std::move(data.owners);
    m_failure = std::move(data.failure);
    m_structurePending = false;
    // The waiting line and its stretch give way to the parts.
    const int at = m_layout->indexOf(m_waiting);
    // Deleting the label removes its item from the layout, so the stretch moves into the label's
    // old index and takeAt(at) removes it.
    delete m_waiting;
    m_waiting = nullptr;
    if (QLayoutItem *stretch = m_layout->takeAt(at))
        delete stretch;
    const int before = m_layout->count() - 1; // the bottom row stays last
    // The bottom row is taken off and added back after the body so it stays last.
    QLayoutItem *bottom = m_layout->takeAt(before);
    addBody();
    m_layout->addItem(bottom);
    connectParts();
    updateCount();
    // The table takes the focus, as it does in a window opened with its
    // structure: once shown (parts added to a window on screen are shown
    // by a queued call, and a hidden widget takes no focus).
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!focusWidget() || focusWidget() == m_close)
                m_table->setFocus();
        },
        Qt::QueuedConnection);
}

void WinInsights::addHeading(QVBoxLayout *layout)
{
    QString what;
    QString state;
    // A file index out of range is treated as no file. Without results, the title and heading are
    // left empty.
    if (m_fileIndex && m_results && *m_fileIndex < m_results->files.size()) {
        const report::FileEntry &f = m_results->files[*m_fileIndex];
        what = counting::visibleText(report::qtext(f.name));
        if (f.error)
            state = (f.folder ? QStringLiteral("This folder could not be read: %1")
                              : QStringLiteral("This file could not be read: %1"))
                        .arg(report::qtext(f.reason));
        else
            state = QStringLiteral("%1 · %2 counted")
                        .arg(counting::visibleText(report::qtext(f.relativePath)), linesText(f.counts.total()));
    } else if (m_results) {
        what = QStringLiteral("All files");
        state = QStringLiteral("%1 · %2 counted")
                    .arg(m_results->filesProcessed == 1 ? QStringLiteral("1 file")
                                                        : count(m_results->filesProcessed) + QStringLiteral(" files"),
                         linesText(m_results->totals.lines));
    }
    setWindowTitle(QStringLiteral("Insights - %1").arg(what));
    m_heading = new QLabel(this);
    // Both texts are escaped because the heading is rich text and file names may hold markup
    // characters.
    m_heading->setText(QStringLiteral("<b>%1</b><br>%2").arg(what.toHtmlEscaped(), state.toHtmlEscaped()));
    m_heading->setTextFormat(Qt::RichText);
    m_heading->setAccessibleName(QStringLiteral("What is shown"));
    m_heading->setWordWrap(true);
    layout->addWidget(m_heading);
}

counting::CategoryCounts WinInsights::shownCategories() const
{
    if (m_fileIndex && m_results && *m_fileIndex < m_results->files.size()) {
        const report::FileEntry &f = m_results->files[*m_fileIndex];
        // A file whose structure was not read shows all-zero counts.
        return f.structure ? f.structure->categories : counting::CategoryCounts{};
    }
    return m_results ? report::categoryTotals(*m_results) : counting::CategoryCounts{};
}

// Everything that shows where the lines sit: the split, its legend, the
// copied code, the tabs and the copies of the selected member.
void WinInsights::addBody()
{
    const counting::CategoryCounts counts = shownCategories();
    m_bar = new CategoryBar(this);
    m_bar->setCounts(counts);
    m_layout->addWidget(m_bar);
    addLegend(m_layout, counts);
    addCopiedLine(m_layout);

    m_tabs = new QTabWidget(this);
    m_tabs->setAccessibleName(QStringLiteral("Members, owners or copies"));
    m_tabs->addTab(makeMembersTab(), QStringLiteral("&Members"));
    m_tabs->addTab(makeOwnersTab(), QStringLiteral("&Owners"));
    m_tabs->addTab(makeCopiesTab(), QStringLiteral("&Copies"));
    m_layout->addWidget(m_tabs, 1);

    // The copies of the selected member: a few named, at most three lines,
    // so a large group never squeezes the table; all of them in the tooltip.
    m_twins = new QLabel(this);
    m_twins->setAccessibleName(QStringLiteral("Copies of the selected member"));
    m_twins->setWordWrap(true);
    m_twins->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_twins->setMaximumHeight(m_twins->fontMetrics().lineSpacing() * 3 + 4);
    m_layout->addWidget(m_twins);
}

void WinInsights::addLegend(QVBoxLayout *layout, const counting::CategoryCounts &counts)
{
    auto *legend = new QGridLayout;
    legend->setHorizontalSpacing(12);
    legend->setVerticalSpacing(2);
    const qint64 all = counts.codeSum() + counts.commentSum();
    // One row per category, then a total row at index kCategoryCount. m_figures is indexed the
    // same way: each row's lines label, then its share label.
    for (int i = 0; i <= kCategoryCount; ++i) {
        const bool total = i == kCategoryCount;
        const QString title = total ? QStringLiteral("Total") : report::qtext(counting::categoryTitle(Category(i)));
        // The total is code plus comment lines, and each share is taken of that total.
        const qint64 n = total ? all : counts.lines(Category(i));
        if (!total)
            legend->addWidget(new Swatch(Category(i), this), i, 0);
        auto *name = new QLabel(total ? QStringLiteral("<b>Total</b>") : title, this);
        legend->addWidget(name, i, 1);
        m_figures[i][0] = numberLabel(linesText(n), title + QStringLiteral(" lines"), this);
        m_figures[i][1] = numberLabel(report::qtext(report::percentText(n, all)), title + QStringLiteral(" share"), this);
        legend->addWidget(m_figures[i][0], i, 2);
        legend->addWidget(m_figures[i][1], i, 3);
    }
    // The empty stretching column keeps the legend packed at the left.
    legend->setColumnStretch(4, 1);
    layout->addLayout(legend);
}

// Copied code: members alike but for names and literals.
void WinInsights::addCopiedLine(QVBoxLayout *layout)
{
    // Copies are found here when none were handed in, which needs results to be present.
    if (!m_copies)
        m_copies = std::make_shared<const report::Duplicates>(report::findDuplicates(*m_results));
    for (std::size_t g = 0; g < m_copies->groups.size(); ++g) {
        for (const report::MemberEntry &e : m_copies->groups[g].members)
            m_groupOf.emplace(e.member, g);
    }
    m_copied = new QLabel(this);
    m_copied->setAccessibleName(QStringLiteral("Copied code"));
    m_copied->setWordWrap(true);
    if (!m_fileIndex) {
        m_copied->setText(m_copies->groups.empty()
                              ? QStringLiteral("Copied code: none (no two members of %1 or more code lines are alike "
                                               "but for names and literals)")
                                    .arg(m_copies->minLines)
                              : QStringLiteral("Copied code: %1, among members of %2 or more code lines alike but for "
                                               "names and literals")
                                    .arg(report::qtext(report::duplicateSummaryText(*m_copies)))
                                    .arg(m_copies->minLines));
    } else {
        const report::FileEntry *shown = &m_results->files[*m_fileIndex];
        qint64 copied = 0;
        qint64 lines = 0;
        if (shown->structure) {
            for (const counting::Member &m : shown->structure->members) {
                // Counts this file's members that belong to any copy group, with their code lines.
                if (m_groupOf.contains(&m)) {
                    ++copied;
                    lines += m.code;
                }
            }
        }
        m_copied->setText(copied == 0 ? QStringLiteral("Copied code: no member of this file has a copy of %1 or more "
                                                       "code lines")
                                            .arg(m_copies->minLines)
                                      : QStringLiteral("Copied code: %1 of this file's members (%2 code lines) have "
                                                       "copies alike but for names and literals")
                                            .arg(count(copied), count(lines)));
    }
    // A failure to read the structure replaces whatever was said about copies.
    if (!m_failure.isEmpty())
        m_copied->setText(QStringLiteral("Where the lines sit could not be read: %1").arg(m_failure));
    layout->addWidget(m_copied);
}

// The members, with their filter: the filter is the members' own.
QWidget *WinInsights::makeMembersTab()
{
    auto *page = new QWidget(this);
    auto *box = new QVBoxLayout(page);
    box->setContentsMargins(0, 4, 0, 0);
    m_filter = new QLineEdit(page);
    m_filter->setPlaceholderText(QStringLiteral("Filter members by name, owner or file"));
    m_filter->setAccessibleName(QStringLiteral("Filter members"));
    m_filter->setClearButtonEnabled(true);
    box->addWidget(m_filter);
    // The members are gathered, sorted and filtered on a worker thread; the
    // table fills when they are ready.
    m_model = new MemberTableModel(m_results, m_fileIndex, this);
    m_table = new QTableView(page);
    m_table->setAccessibleName(QStringLiteral("Members"));
    m_table->setModel(m_model);
    // The table starts sorted by code lines, largest first.
    m_table->horizontalHeader()->setSortIndicator(MemberTableModel::Code, Qt::DescendingOrder);
    m_table->setSortingEnabled(true);
    // A first click on a column of numbers puts the largest first; a
    // second click turns the order round, as for any column.
    QHeaderView *header = m_table->horizontalHeader();
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this, header](int section, Qt::SortOrder order) {
        const bool firstClick = section != m_sortSection;
        m_sortSection = section;
        // When the sort moves to a new number column in ascending order, it is set to descending.
        // The signal this re-emits has the same section, so firstClick is false and the handler
        // does not turn it again.
        if (firstClick && MemberTableModel::isNumberColumn(section) && order == Qt::AscendingOrder)
            header->setSortIndicator(section, Qt::DescendingOrder);
    });
    setUpTable(m_table, {20, 18, 11});
    box->addWidget(m_table, 1);
    return page;
}

// The members grouped by owner.
QWidget *WinInsights::makeOwnersTab()
{
    if (!m_allOwners)
        m_allOwners = std::make_shared<const std::vector<report::OwnerEntry>>(report::ownerTable(*m_results, m_copies.get()));
    // Copied so that filtering to one file leaves the shared list whole; the filter compares file
    // pointers.
    std::vector<report::OwnerEntry> owners = *m_allOwners;
    if (m_fileIndex)
        std::erase_if(owners, [&](const report::OwnerEntry &o) { return o.file != &m_results->files[*m_fileIndex]; });
    m_ownerCount = qint64(owners.size());
    m_owners = new QTableWidget(int(owners.size()), 7, this);
    m_owners->setAccessibleName(QStringLiteral("Owners"));
    m_owners->setHorizontalHeaderLabels({QStringLiteral("Owner"), QStringLiteral("Members"),
                                         QStringLiteral("Method Code"), QStringLiteral("Complexity"),
                                         QStringLiteral("Largest Complexity"), QStringLiteral("Redundant Lines"),
                                         QStringLiteral("File")});
    for (int r = 0; r < int(owners.size()); ++r) {
        const report::OwnerEntry &o = owners[std::size_t(r)];
        m_owners->setItem(r, 0, new QTableWidgetItem(counting::visibleText(report::qtext(o.name))));
        m_owners->setItem(r, 1, new NumberItem(o.members));
        m_owners->setItem(r, 2, new NumberItem(o.methodCode));
        m_owners->setItem(r, 3, new NumberItem(o.complexity));
        m_owners->setItem(r, 4, new NumberItem(o.largestComplexity));
        m_owners->setItem(r, 5, new NumberItem(o.redundantLines));
        m_owners->setItem(r, 6, new QTableWidgetItem(
                                    counting::visibleText(report::qtext(report::displayPath(*m_results, *o.file)))));
    }
    setUpTable(m_owners, {22});
    m_owners->setSortingEnabled(true);
    // Sorted by method code, largest first.
    m_owners->sortByColumn(2, Qt::DescendingOrder);
    return m_owners;
}

// The groups of copies, largest redundancy first, a row for each member
// (for one file, the groups its members are in): the order is what the
// table tells, so it is not sorted by column.
QWidget *WinInsights::makeCopiesTab()
{
    for (std::size_t g = 0; g < m_copies->groups.size(); ++g) {
        const std::vector<report::MemberEntry> &members = m_copies->groups[g].members;
        // For one file, a group is kept whole when any of its members is in that file, so its
        // copies in other files are listed too.
        const bool mine = !m_fileIndex || std::any_of(members.begin(), members.end(), [&](const report::MemberEntry &e) {
            return e.file == &m_results->files[*m_fileIndex];
        });
        if (!mine)
            continue;
        m_copyRows.insert(m_copyRows.end(), members.begin(), members.end());
        // One group index for each member added, keeping m_copyGroups beside m_copyRows.
        m_copyGroups.insert(m_copyGroups.end(), members.size(), g);
        ++m_copyGroupCount;
    }
    m_copyTable = new QTableView(this);
    m_copyTable->setAccessibleName(QStringLiteral("Copies"));
    // Both row vectors are complete before the model is made, and copyRowAt hands out pointers
    // into m_copyRows, so neither may change afterwards.
    m_copyTable->setModel(new CopiesModel(*m_results, *m_copies, m_copyRows, m_copyGroups, m_copyTable));
    setUpTable(m_copyTable, {0, 0, 18, 16, 10});
    return m_copyTable;
}

void WinInsights::connectParts()
{
    connect(m_filter, &QLineEdit::textChanged, m_model, &MemberTableModel::setFilterText);
    connect(m_model, &MemberTableModel::rowsReady, this, [this] {
        updateCount();
        // Only the first filled table gets its top row selected; later refills, such as after a
        // filter, keep the selection the view has.
        if (!m_shownOnce && m_model->rowCount() > 0)
            m_table->selectRow(0);
        m_shownOnce = true;
        showCopiesOf(m_table->currentIndex().row());
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { showCopiesOf(current.row()); });
    // The copies named below the tabs are those of the member selected in
    // the tab shown; the line at the bottom counts what the tab lists.
    connect(m_copyTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { showCopiesOf(copyRowAt(current.row())); });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        // The copies line follows the selected member of the tab now shown.
        if (m_tabs->currentWidget() == m_copyTable)
            showCopiesOf(copyRowAt(m_copyTable->currentIndex().row()));
        else
            showCopiesOf(m_table->currentIndex().row());
        updateCount();
    });
    auto *find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(find, &QShortcut::activated, this, [this] {
        // Ctrl+F switches to the Members tab first, since the filter lives there.
        m_tabs->setCurrentIndex(0);
        m_filter->setFocus(Qt::ShortcutFocusReason);
        m_filter->selectAll();
    });
    setTabOrder(m_filter, m_table);
    setTabOrder(m_table, m_close);
}

const report::MemberEntry *WinInsights::copyRowAt(int row) const
{
    // No current row, -1, gives null, which clears the copies line.
    return row >= 0 && row < int(m_copyRows.size()) ? &m_copyRows[std::size_t(row)] : nullptr;
}

void WinInsights::showCopiesOf(int row)
{
    showCopiesOf(m_model->memberAt(row));
}

void WinInsights::showCopiesOf(const report::MemberEntry *e)
{
    // Groups are looked up by the member's pointer.
    const auto group = e ? m_groupOf.find(e->member) : m_groupOf.end();
    if (!e || group == m_groupOf.end()) {
        // With no member the line is cleared; with a member in no group it says so.
        m_twins->setText(e ? QStringLiteral("No copies of %1.%2")
                                 .arg(counting::visibleText(report::qtext(e->owner())),
                                      counting::visibleText(report::qtext(e->name())))
                           : QString());
        return;
    }
    // The first few by name; a large group's other members are counted
    // (the Copies tab lists them all).
    constexpr int kNamed = 3;
    constexpr int kInTooltip = 40;
    const std::vector<report::MemberEntry> &members = m_copies->groups[group->second].members;
    QStringList twins;
    for (const report::MemberEntry &t : members) {
        if (t.member == e->member)
            continue;
        // At most 40 copies are collected, for the tooltip.
        if (twins.size() == kInTooltip)
            break;
        twins << QStringLiteral("%1.%2 (%3, line %4)")
                     .arg(counting::visibleText(report::qtext(t.owner())), counting::visibleText(report::qtext(t.name())),
                          counting::visibleText(report::qtext(report::displayPath(*m_results, *t.file))),
                          count(t.member->firstLine));
    }
    // Every member of the group but the selected one. In a group of 6, others is 5, so the line
    // names 3 and adds "and 2 more"; in a group of 50, the tooltip lists 40 and adds "and 9 more".
    const qint64 others = qint64(members.size()) - 1;
    const QString name = QStringLiteral("%1.%2").arg(counting::visibleText(report::qtext(e->owner())),
                                                     counting::visibleText(report::qtext(e->name())));
    QStringList named = twins.mid(0, kNamed);
    if (others > kNamed)
        named << QStringLiteral("and %1 more").arg(count(others - kNamed));
    m_twins->setText(QStringLiteral("Copies of %1: %2").arg(name, named.join(QStringLiteral("; "))));
    m_twins->setToolTip(QStringLiteral("Copies of %1:\n%2%3")
                            .arg(name, twins.join(u'\n'),
                                 others > kInTooltip ? QStringLiteral("\nand %1 more").arg(count(others - kInTooltip))
                                                     : QString()));
}

bool WinInsights::membersPending() const
{
    // While the structure is pending the model does not exist yet; the first test short-circuits
    // before it is used.
    return m_structurePending || m_model->isBusy();
}

QLabel *WinInsights::figure(Category c, int column) const
{
    // Column 0 is the lines label and 1 the share label.
    return m_figures[int(c)][column];
}

void WinInsights::updateCount()
{
    // The count line counts what the shown tab lists: owners, copy groups and their members, or
    // members.
    if (m_tabs && m_tabs->currentWidget() == m_owners) {
        m_count->setText(m_ownerCount == 1 ? QStringLiteral("1 owner") : count(m_ownerCount) + QStringLiteral(" owners"));
        return;
    }
    if (m_tabs && m_tabs->currentWidget() == m_copyTable) {
        m_count->setText(m_copyGroupCount == 0 ? QStringLiteral("No copied code")
                                               : QStringLiteral("%1 with %2 members")
                                                     .arg(m_copyGroupCount == 1 ? QStringLiteral("1 group")
                                                                                : count(m_copyGroupCount) + QStringLiteral(" groups"),
                                                          count(qint64(m_copyRows.size()))));
        return;
    }
    const int all = m_model->memberCount();
    const int shown = m_model->rowCount();
    // A busy model with no members yet is still reading; once it is done, no members means the
    // scope has none.
    if (m_model->isBusy() && all == 0)
        m_count->setText(QStringLiteral("Reading members..."));
    else if (all == 0)
        m_count->setText(QStringLiteral("No members: no methods, events, computed properties or menu handlers here"));
    else
        m_count->setText(report::qtext(report::memberCountText(std::size_t(shown), std::size_t(all), m_model->unlisted())));
}
