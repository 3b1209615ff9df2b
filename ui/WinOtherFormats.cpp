/*
 * Shows the items of a folder's XML and binary files in a table, read on a worker thread so the
 * window stays responsive. The constructor builds the widgets, then starts a thread that runs a
 * counting run over the files and builds the results, their duplicates and their owners. The
 * thread posts its data and a summary to the main thread, where showRead fills one row per item
 * plus a TOTAL row. openInsights then opens an Insights window for the chosen row, or for every
 * item. The destructor raises the shared stop flag and joins the thread.
 */
#include "ui/WinOtherFormats.h"

#include "core/analysis/Duplicates.h"
#include "core/analysis/Owners.h"
#include "core/run/ProjectRun.h"
#include "core/walk/NativeFiles.h"
#include "ui/NumberItem.h"
#include "ui/QtText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>


namespace {

// The order must match the header labels set in the constructor; kColumns is the column count.
enum Column { kItem, kProject, kCode, kComment, kTotal, kNote, kColumns };

QString plural(std::size_t n, const char *one, const char *many)
{
    // plural(1, "file", "files") gives "1 file" and plural(3, ...) gives "3 files".
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

} // namespace

WinOtherFormats::WinOtherFormats(std::filesystem::path folder, std::vector<std::string> files, QWidget *parent)
    : QWidget(parent, Qt::Window), m_folder(std::move(folder)), m_files(files)
{
    // Closing the window deletes it, so the destructor's join runs on close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Other Formats - %1").arg(counting::nativePath(m_folder)));
    auto *layout = new QVBoxLayout(this);
    m_status = new QLabel(this);
    m_status->setAccessibleName(QStringLiteral("Other formats status"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setText(QStringLiteral("Reading %1 in XML or binary format…")
                          .arg(plural(files.size(), "file", "files")));
    layout->addWidget(m_status);

    m_table = new QTableWidget(0, kColumns, this);
    m_table->setAccessibleName(QStringLiteral("Items in XML or binary format"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Project File"), QStringLiteral("Code Lines"),
                                        QStringLiteral("Comment Lines"), QStringLiteral("Total Lines"),
                                        QStringLiteral("Note")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideMiddle);
    // Fixed row height: one text line plus 8 pixels of padding.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    QHeaderView *columns = m_table->horizontalHeader();
    columns->setStretchLastSection(false);
    // The item takes the room; the project file and the note what is left,
    // the figures what they need.
    for (int c = 0; c < kColumns; ++c)
        columns->setSectionResizeMode(c, c == kItem                      ? QHeaderView::Stretch
                                         : c == kProject || c == kNote ? QHeaderView::Interactive
                                                                         : QHeaderView::ResizeToContents);
    // Starting widths for the two Interactive columns, which the user can then drag.
    columns->resizeSection(kProject, 200);
    columns->resizeSection(kNote, 240);
    layout->addWidget(m_table, 1);
    connect(m_table, &QTableWidget::cellActivated, this, [this](int row, int) { openInsights(row); });

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_insights = new QPushButton(QStringLiteral("Show &Insights…"), this);
    m_insights->setAutoDefault(false);
    m_insights->setEnabled(false);
    m_insights->setAccessibleDescription(QStringLiteral("Where the lines of the item chosen (or of them all) sit"));
    bottom->addWidget(m_insights);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setAutoDefault(false);
    bottom->addWidget(m_close);
    layout->addLayout(bottom);
    connect(m_insights, &QPushButton::clicked, this, [this] {
        const int row = m_table->currentRow();
        // With no current row this falls back to the last row, the TOTAL row, so Insights covers
        // every item.
        openInsights(row < 0 ? m_table->rowCount() - 1 : row);
    });
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QWidget::close);
    setTabOrder(m_table, m_insights);
    setTabOrder(m_insights, m_close);
    resize(960, 560);

    // Read off the window's thread; the results come back only to a window
    // that is still open.
    m_stop = std::make_shared<std::atomic<bool>>(false);
    QPointer<WinOtherFormats> self(this);
    m_reader = std::thread([self, stop = m_stop, folder = m_folder, files = std::move(files)] {
        InsightsData data;
        QString summary;
        // The last catch of this thread: whatever is thrown becomes a message.
        try {
            counting::ProjectRun run(counting::CountDetail{counting::StructureDetail::Copies, false});
            for (const std::string &relative : files) {
                counting::ProjectFile file;
                // The full path is the folder joined with the name converted by pathFromName;
                // relativePath keeps the name as given.
                file.path = (folder / counting::pathFromName(relative)).native();
                file.relativePath = relative;
                // With no '/', rfind gives npos and npos + 1 wraps to 0, so the whole name is
                // kept; "a/b.xml" gives "b.xml".
                file.name = relative.substr(relative.rfind('/') + 1);
                run.addFile(std::move(file));
            }
            run.close();
            const counting::OtherFormatTally tally = run.otherFormats();
            std::vector<counting::FileOutcome> outcomes = run.takeOutcomes();
            // The stop flag is checked only after the run has closed, so the destructor's join
            // waits for the whole run; when set, nothing is built or posted.
            if (stop->load())
                return;
            auto results = std::make_shared<report::RunResults>(
                report::collectResults(counting::nameOfPath(folder), run.takeFiles(), outcomes));
            // The duplicates feed ownerTable before they are moved into data.copies; moving them
            // first would leave ownerTable a null pointer.
            auto copies = std::make_shared<const report::Duplicates>(report::findDuplicates(*results));
            data.owners = std::make_shared<const std::vector<report::OwnerEntry>>(report::ownerTable(*results, copies.get()));
            data.copies = std::move(copies);
            data.results = std::move(results);
            QString from;
            // With 2 XML files and 1 binary file this builds "2 files in XML format and 1 file in
            // binary format"; with neither, from stays empty.
            if (tally.xmlFiles)
                from = QStringLiteral("%1 in XML format").arg(plural(tally.xmlFiles, "file", "files"));
            if (tally.binaryFiles)
                from += (from.isEmpty() ? QString() : QStringLiteral(" and "))
                    + QStringLiteral("%1 in binary format").arg(plural(tally.binaryFiles, "file", "files"));
            summary = QStringLiteral("%1 read from %2, each counted as the text format would hold it.")
                          .arg(plural(tally.xmlItems + tally.binaryItems, "item", "items"), from);
            if (tally.encrypted)
                summary += QStringLiteral(" %1 encrypted: %2 code cannot be read.")
                               .arg(plural(tally.encrypted, "item is", "items are"))
                               .arg(QLatin1String(tally.encrypted == 1 ? "its" : "their"));
            if (tally.unreadable)
                summary += QStringLiteral(" %1 could not be read.").arg(plural(tally.unreadable, "file", "files"));
            if (tally.estimated)
                summary += QStringLiteral(" The layout and metadata lines of %1 are estimated.")
                               .arg(plural(tally.estimated, "item", "items"));
            // Posting to qApp with a queued connection runs the lambda on the main thread; self is
            // checked there, because the window may have been closed and deleted meanwhile.
            QMetaObject::invokeMethod(
                qApp,
                [self, data, summary] {
                    if (self)
                        self->showRead(data, summary);
                },
                Qt::QueuedConnection);
            return;
        } catch (const std::bad_alloc &) {
            summary = QStringLiteral("The files could not be read: not enough memory.");
        } catch (const std::exception &e) {
            summary = QStringLiteral("The files could not be read: %1.").arg(report::qtext(e.what()));
        } catch (...) {
            summary = QStringLiteral("The files could not be read: an unexpected failure.");
        }
        // Reached only after a catch; the empty data leaves the table empty and the Insights
        // button disabled.
        QMetaObject::invokeMethod(
            qApp,
            [self, summary] {
                if (self)
                    self->showRead({}, summary);
            },
            Qt::QueuedConnection);
    });
}

WinOtherFormats::~WinOtherFormats()
{
    // Tells the worker to skip building and posting results if it has not yet reached that point.
    m_stop->store(true);
    if (m_reader.joinable())
        m_reader.join();
}

// Runs on the main thread for both success and failure; reading ends and readingFinished is
// emitted either way.
void WinOtherFormats::showRead(InsightsData data, const QString &summary)
{
    m_data = std::move(data);
    m_reading = false;
    m_status->setText(summary);
    if (m_data.results) {
        const auto &files = m_data.results->files;
        // One row per file, plus the TOTAL row at index files.size().
        m_table->setRowCount(static_cast<int>(files.size()) + 1);
        const auto put = [this](int row, const QString &name, const QString &project, std::int64_t code,
                                std::int64_t comment, const QString &note) {
            auto *item = new QTableWidgetItem(name);
            item->setToolTip(name);
            m_table->setItem(row, kItem, item);
            m_table->setItem(row, kProject, new QTableWidgetItem(project));
            m_table->setItem(row, kCode, new NumberItem(code));
            m_table->setItem(row, kComment, new NumberItem(comment));
            m_table->setItem(row, kTotal, new NumberItem(code + comment));
            m_table->setItem(row, kNote, new QTableWidgetItem(note));
        };
        for (std::size_t i = 0; i < files.size(); ++i) {
            const report::FileEntry &f = files[i];
            // An error's reason takes precedence over the estimated note.
            const QString note = f.error                           ? report::qtext(f.reason)
                                 : f.estimated                       ? QStringLiteral("Layout and metadata estimated")
                                                                      : QString();
            // A project's items are named from the project; an external
            // item by its own path.
            QString project;
            QString item = report::qtext(f.relativePath);
            for (const std::string &p : m_files) {
                // The length check makes relativePath[p.size()] valid; the match needs a '/' right
                // after the project's path. For p "a/p.xml" and "a/p.xml/Win1", the project is
                // "a/p.xml" and the item is "Win1". The loop does not stop at a match, so the last
                // matching entry wins.
                if (f.relativePath.size() > p.size() && f.relativePath.starts_with(p) && f.relativePath[p.size()] == '/') {
                    project = report::qtext(p);
                    item = report::qtext(std::string_view(f.relativePath).substr(p.size() + 1));
                }
            }
            put(static_cast<int>(i), item, project, f.counts.code, f.counts.comment, note);
        }
        const counting::RunTotals &t = m_data.results->totals;
        // The TOTAL row shows the run's totals, not a sum of the rows above.
        put(static_cast<int>(files.size()), QStringLiteral("TOTAL"), QString(), t.code, t.comment, QString());
        // Selecting TOTAL makes the Insights button cover every item by default.
        m_table->selectRow(static_cast<int>(files.size()));
        m_insights->setEnabled(true);
    }
    Q_EMIT readingFinished();
}

WinInsights *WinOtherFormats::openInsights(int row)
{
    // Returns null while reading, after a failed read, or for a row outside the table.
    if (m_reading || !m_data.results || row < 0 || row >= m_table->rowCount())
        return nullptr;
    std::optional<std::size_t> file;
    // Rows past the last file, meaning the TOTAL row, leave file empty, so Insights covers every
    // item.
    if (static_cast<std::size_t>(row) < m_data.results->files.size())
        file = static_cast<std::size_t>(row);
    // The Insights window is parented to this one.
    auto *window = new WinInsights(m_data, file, this);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
