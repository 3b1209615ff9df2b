/*
 * Draws a repository's line counts over its commits and lists its hotspots, both read from git on
 * worker threads that post their results back to the window's thread. Each call to read starts one
 * thread with its own stop flag. Results come back through queued calls that check, on the
 * window's thread, that the window still exists and that its current flag is still that reading's,
 * so a superseded reading's results are dropped. A reading delivers in a fixed order: history,
 * then branch and tag names once per window, then hotspots. readingFinished is emitted once the
 * reading ends in success, failure or a stop.
 */
#include "ui/WinHistory.h"

#include "core/history/GitLog.h"
#include "output/HistoryFormats.h"
#include "ui/NumberItem.h"
#include "ui/QtText.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QFontMetricsF>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

// The method-code lines of a commit; the rest of its total is what the chart and the picked text
// call the other lines.
std::int64_t methodCode(const counting::HistoryPoint &p)
{
    return p.categories.lines(counting::Category::MethodCode);
}

} // namespace

HistoryChart::HistoryChart(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(180);
    setAccessibleName(QStringLiteral("Lines over time"));
}

// Picks the last, newest point, so the picked label shows the latest commit; with no points the
// pick is -1 and pickedText is empty. pickedChanged is emitted even when the pick did not change,
// so the label is always refreshed, including when it must be cleared.
void HistoryChart::setPoints(std::vector<counting::HistoryPoint> points)
{
    m_points = std::move(points);
    m_picked = m_points.empty() ? -1 : int(m_points.size()) - 1;
    update();
    Q_EMIT pickedChanged();
}

void HistoryChart::pick(int index)
{
    if (m_points.empty())
        return;
    // Clamping keeps the arrow keys at the ends: with 5 points, Right at index 4 asks for 5, which
    // is clamped to 4, equals the pick and returns without a signal.
    index = std::clamp(index, 0, int(m_points.size()) - 1);
    if (index == m_picked)
        return;
    m_picked = index;
    setAccessibleDescription(pickedText());
    update();
    Q_EMIT pickedChanged();
}

QString HistoryChart::pickedText() const
{
    if (m_picked < 0)
        return {};
    const counting::HistoryPoint &p = m_points[std::size_t(m_picked)];
    // The commit id is cut to its first 12 characters; the other lines are the total less the
    // method code.
    return QStringLiteral("%1 (%2): %3 files, %4 lines of method code, %5 other lines, %6 in all")
        .arg(report::qtext(p.commit.substr(0, 12)), report::qtext(p.date))
        .arg(QLocale().toString(qlonglong(p.files)))
        .arg(QLocale().toString(qlonglong(methodCode(p))))
        .arg(QLocale().toString(qlonglong(p.total() - methodCode(p))))
        .arg(QLocale().toString(qlonglong(p.total())));
}

QColor HistoryChart::otherLinesColour() const
{
    // Between the text and the background, so it stands apart from both in
    // any palette, light or dark (the palette's Mid may be the background's
    // own shade in a dark theme).
    const QColor text = palette().color(QPalette::Text);
    const QColor base = palette().color(QPalette::Base);
    // Two fifths text, three fifths background: black text on a white base gives (0*2 + 255*3) / 5
    // = 153 per channel, a mid grey.
    const auto mix = [](int a, int b) { return (a * 2 + b * 3) / 5; };
    return QColor(mix(text.red(), base.red()), mix(text.green(), base.green()), mix(text.blue(), base.blue()));
}

QRectF HistoryChart::plotArea() const
{
    // Room for the scale of lines at the left and the dates below.
    const QFontMetricsF fm(font());
    // The left margin fits the widest scale label, the maximum itself, plus 14 pixels; the labels
    // are drawn right-aligned 6 pixels short of the area's left edge. The bottom keeps a line of
    // text plus 10 pixels for the dates.
    const double left = fm.horizontalAdvance(QLocale().toString(qlonglong(maximum()))) + 14;
    return QRectF(rect()).adjusted(left, 8, -10, -(fm.height() + 10));
}

std::int64_t HistoryChart::maximum() const
{
    // Starts at 1, so y() never divides by zero when there are no points or every total is zero.
    std::int64_t most = 1;
    for (const counting::HistoryPoint &p : m_points)
        most = std::max(most, p.total());
    return most;
}

void HistoryChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    if (m_points.empty())
        return;
    const QRectF area = plotArea();
    const std::int64_t most = maximum();
    // With a single point it sits in the middle; otherwise the first point is at the left edge and
    // the last at the right. With 5 points on a 400-pixel width, point 2 lands 200 pixels in.
    const auto x = [&](std::size_t i) {
        return m_points.size() == 1 ? area.center().x()
                                    : area.left() + area.width() * double(i) / double(m_points.size() - 1);
    };
    // Zero lines maps to the area's bottom and the maximum to its top.
    const auto y = [&](std::int64_t v) { return area.bottom() - area.height() * double(v) / double(most); };

    // The scale: 0, half and the most lines, with faint lines across.
    const QFontMetricsF fm(font());
    const QColor text = palette().color(QPalette::Text);
    QColor faint = text;
    faint.setAlpha(40);
    // The half is integer division: a maximum of 1 gives labels 0, 0 and 1.
    for (const std::int64_t v : {std::int64_t(0), most / 2, most}) {
        const double at = y(v);
        painter.setPen(QPen(faint, 1));
        painter.drawLine(QPointF(area.left(), at), QPointF(area.right(), at));
        painter.setPen(text);
        const QString label = QLocale().toString(qlonglong(v));
        painter.drawText(QRectF(0, at - fm.height() / 2, area.left() - 6, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                         label);
    }
    // The dates of the first, middle and last commits below.
    const auto day = [&](std::size_t i) { return report::qtext(m_points[i].date.substr(0, 10)); };
    const double below = area.bottom() + 4;
    painter.drawText(QRectF(area.left(), below, area.width() / 3, fm.height()), Qt::AlignLeft, day(0));
    // The middle date is drawn only with three or more points and the last only with two or more,
    // so one commit's date is never drawn twice.
    if (m_points.size() > 2)
        painter.drawText(QRectF(area.left() + area.width() / 3, below, area.width() / 3, fm.height()), Qt::AlignHCenter,
                         day(m_points.size() / 2));
    if (m_points.size() > 1)
        painter.drawText(QRectF(area.right() - area.width() / 3, below, area.width() / 3, fm.height()), Qt::AlignRight,
                         day(m_points.size() - 1));

    // Both outlines start and end on the baseline so they close into areas. All lines are filled
    // first and method code over them, so method code is the lower band and the other lines show
    // above it.
    QPainterPath method, all;
    method.moveTo(x(0), area.bottom());
    all.moveTo(x(0), area.bottom());
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        method.lineTo(x(i), y(methodCode(m_points[i])));
        all.lineTo(x(i), y(m_points[i].total()));
    }
    method.lineTo(x(m_points.size() - 1), area.bottom());
    all.lineTo(x(m_points.size() - 1), area.bottom());
    painter.fillPath(all, otherLinesColour());
    painter.fillPath(method, palette().color(QPalette::Highlight));
    if (m_picked >= 0) {
        painter.setPen(QPen(text, 1, Qt::DashLine));
        painter.drawLine(QPointF(x(std::size_t(m_picked)), area.top()), QPointF(x(std::size_t(m_picked)), area.bottom()));
    }
    // The widget paints all of itself, so it draws its own focus frame; the half-pixel inset puts
    // a 1-pixel pen on whole pixels.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void HistoryChart::mouseMoveEvent(QMouseEvent *event)
{
    // With one point there is nothing else to pick, and it is already picked by setPoints.
    if (m_points.size() < 2)
        return;
    const QRectF area = plotArea();
    const double width = std::max(1.0, area.width());
    // The pointer's x becomes a fractional index, rounded to the nearest. With 5 points over 400
    // pixels, 150 pixels in gives 150 / 400 * 4 = 1.5, which rounds to 2; positions outside the
    // area are clamped by pick.
    const double at = (event->position().x() - area.left()) / width * double(m_points.size() - 1);
    pick(int(std::lround(at)));
}

void HistoryChart::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left: pick(m_picked - 1); return;
    case Qt::Key_Right: pick(m_picked + 1); return;
    case Qt::Key_Home: pick(0); return;
    case Qt::Key_End: pick(int(m_points.size()) - 1); return;
    // Other keys go to the base class so Tab and the window's shortcuts still work.
    default: QWidget::keyPressEvent(event);
    }
}

WinHistory::WinHistory(std::filesystem::path folder, QWidget *parent)
    : QWidget(parent, Qt::Window), m_folder(std::move(folder))
{
    // Closing deletes the window, which runs the destructor that joins its reading threads.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("History - %1").arg(counting::nativePath(m_folder)));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_status = new QLabel(this);
    m_status->setAccessibleName(QStringLiteral("History status"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(m_status, 1);
    auto *revisionLabel = new QLabel(QStringLiteral("&Revision:"), this);
    m_revisions = new QComboBox(this);
    m_revisions->setAccessibleName(QStringLiteral("Revision"));
    m_revisions->setAccessibleDescription(QStringLiteral("The branch or tag whose history is shown"));
    m_revisions->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Only HEAD at first, and disabled until showRevisions adds at least one branch or tag.
    m_revisions->addItem(QStringLiteral("HEAD"));
    m_revisions->setEnabled(false);
    revisionLabel->setBuddy(m_revisions);
    top->addWidget(revisionLabel, 0, Qt::AlignTop);
    top->addWidget(m_revisions, 0, Qt::AlignTop);
    layout->addLayout(top);
    m_chart = new HistoryChart(this);
    layout->addWidget(m_chart, 2);
    m_picked = new QLabel(this);
    m_picked->setAccessibleName(QStringLiteral("Commit shown"));
    layout->addWidget(m_picked);
    connect(m_chart, &HistoryChart::pickedChanged, this, [this] { m_picked->setText(m_chart->pickedText()); });

    m_table = new QTableWidget(0, 8, this);
    m_table->setAccessibleName(QStringLiteral("Hotspots"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Owner"), QStringLiteral("Member"), QStringLiteral("File"),
                                        QStringLiteral("Complexity"), QStringLiteral("Changes"),
                                        QStringLiteral("Authors"), QStringLiteral("Last Changed"),
                                        QStringLiteral("Score")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    m_table->setWordWrap(false);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    m_table->setTextElideMode(Qt::ElideMiddle);
    // Names and the file take the room; numbers and dates what they need.
    QHeaderView *columns = m_table->horizontalHeader();
    columns->setStretchLastSection(false);
    for (int c = 0; c < m_table->columnCount(); ++c)
        columns->setSectionResizeMode(c, c == 2 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    layout->addWidget(m_table, 3);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setAutoDefault(false);
    bottom->addWidget(m_close);
    layout->addLayout(bottom);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc stops a running reading rather than closing the window.
    connect(esc, &QShortcut::activated, this, &WinHistory::stopOrClose);
    // activated is emitted only for a user's choice, so setCurrentText in showRevisions never
    // starts a reading.
    connect(m_revisions, &QComboBox::activated, this, [this](int index) { read(m_revisions->itemText(index)); });
    setTabOrder(m_revisions, m_chart);
    setTabOrder(m_chart, m_table);
    setTabOrder(m_table, m_close);
    resize(900, 640);
    read(QStringLiteral("HEAD"));
}

WinHistory::~WinHistory()
{
    // Only the current reading's flag is set here; each earlier reading's flag was set by the read
    // call that replaced it.
    if (m_stop)
        m_stop->store(true);
    // Every reading was stopped: its git is killed within milliseconds and
    // the thread ends at its next look at the flag.
    for (std::thread &t : m_readers) {
        if (t.joinable())
            t.join();
    }
}

void WinHistory::stopReading()
{
    // The reading's git is killed at once; its thread ends on its own and
    // is joined when the window goes.
    if (m_stop)
        m_stop->store(true);
}

void WinHistory::read(const QString &revision)
{
    // Flags the previous reading before the new flag replaces it; the old thread keeps its own
    // shared copy of the flag.
    stopReading();
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_reading = true;
    m_historyShown = false;
    m_summary.clear();
    m_chart->setPoints({});
    m_table->setRowCount(0);
    m_status->setText(QStringLiteral("Reading the history of %1 from the git repository…").arg(revision));

    // Read off the window's thread; the results come back only to a window
    // that is still open, and only for the reading it started last.
    QPointer<WinHistory> self(this);
    // Revision names are asked for only until some have been shown, so choosing a revision does
    // not list them again. Each thread stays in m_readers until the destructor joins it.
    m_readers.emplace_back([self, folder = m_folder, stop = m_stop, revision = revision.toStdString(),
                            wantRevisions = !m_revisionsShown] {
        // Queues each delivery on the application object, so it runs on the window's thread. The
        // check there drops it when the window is gone or another reading has replaced this one.
        const auto post = [self, stop](auto &&deliver) {
            QMetaObject::invokeMethod(
                qApp,
                [self, stop, deliver = std::move(deliver)] {
                    if (self && self->m_stop == stop)
                        deliver(*self);
                },
                Qt::QueuedConnection);
        };
        // The last catch of this thread: whatever is thrown becomes a message.
        try {
            const auto progress = [&post](const std::string &text) {
                post([text = report::qtext(text)](WinHistory &w) {
                    // A stopped or finished reading keeps the same flag, so m_reading is what
                    // keeps its late progress off the status line.
                    if (w.m_reading)
                        w.m_status->setText(text);
                });
            };
            counting::HistoryOptions h;
            h.folder = folder;
            h.revision = revision;
            h.categories = true;
            h.stop = stop.get();
            // Held in a shared pointer so the queued callback carries a pointer to the history
            // rather than the history itself.
            auto history = std::make_shared<counting::History>(counting::readHistory(h, progress));
            // Posted even when stopped or failed; showHistory decides what to show. After a stop
            // or a failure, neither names nor hotspots are read.
            post([history](WinHistory &w) { w.showHistory(*history); });
            if (stop->load() || history->status == counting::History::Status::Failed)
                return;
            if (wantRevisions) {
                if (const auto repo = counting::openRepository(folder, revision, stop.get())) {
                    auto names = std::make_shared<std::vector<std::string>>(counting::readRefNames(*repo, stop.get()));
                    post([names](WinHistory &w) { w.showRevisions(*names); });
                }
            }
            counting::HotspotOptions s;
            s.folder = folder;
            s.revision = revision;
            s.stop = stop.get();
            auto hotspots = std::make_shared<counting::Hotspots>(counting::readHotspots(s, progress));
            post([hotspots](WinHistory &w) { w.showHotspots(*hotspots); });
        } catch (const std::bad_alloc &) {
            post([](WinHistory &w) { w.showFailure(QStringLiteral("not enough memory")); });
        } catch (const std::exception &e) {
            post([why = report::qtext(e.what())](WinHistory &w) { w.showFailure(why); });
        } catch (...) {
            post([](WinHistory &w) { w.showFailure(QStringLiteral("an unexpected failure")); });
        }
    });
}

void WinHistory::stopOrClose()
{
    // Esc with nothing being read closes the window.
    if (!m_reading) {
        close();
        return;
    }
    m_stop->store(true);
    m_reading = false;
    m_status->setText(m_historyShown ? QStringLiteral("Stopped: the history is shown; the hotspots were not read.")
                                     : QStringLiteral("Stopped before the history was read."));
    // Emitted here because the stopped reading's later deliveries see the flag set and return
    // without emitting it.
    Q_EMIT readingFinished();
}

void WinHistory::showFailure(const QString &why)
{
    m_reading = false;
    // When the history was shown, its summary stays in front of the failure.
    m_status->setText((m_historyShown ? m_summary + QStringLiteral(" ") : QString())
                      + QStringLiteral("The reading failed: %1").arg(why));
    Q_EMIT readingFinished();
}

void WinHistory::showRevisions(const std::vector<std::string> &names)
{
    m_revisionsShown = true;
    const QString current = m_revisions->currentText();
    for (const std::string &name : names) {
        const QString text = report::qtext(name);
        // Names already listed, such as HEAD, are not added twice.
        if (m_revisions->findText(text) < 0)
            m_revisions->addItem(text);
    }
    m_revisions->setCurrentText(current);
    // The list is enabled only when it offers more than HEAD.
    m_revisions->setEnabled(m_revisions->count() > 1);
}

void WinHistory::showHistory(const counting::History &history)
{
    // The flag is set here only by stopOrClose, since a replaced reading's deliveries never get
    // this far.
    if (m_stop->load())
        return; // stopped meanwhile: a stopped reading is not shown as if it were complete
    if (history.status == counting::History::Status::Failed) {
        m_reading = false;
        m_status->setText(QStringLiteral("No history to show: %1").arg(report::qtext(history.error)));
        Q_EMIT readingFinished();
        return;
    }
    m_historyShown = true;
    QString text = QStringLiteral("%1 commits on the first-parent line, oldest left; method code in the highlight "
                                  "colour, the other lines above it. Left and Right pick a commit.")
                       .arg(QLocale().toString(qlonglong(history.points.size())));
    for (const std::string &note : report::historyNotes(history))
        text += QStringLiteral(" ") + report::qtext(note);
    m_status->setText(text + QStringLiteral(" Reading the hotspots…"));
    // The summary is kept without the hotspots note so showHotspots and showFailure can build
    // their status lines on it.
    m_summary = text;
    m_chart->setPoints(history.points);
    // The chart takes the focus so Left and Right pick commits at once.
    m_chart->setFocus();
}
void WinHistory::showHotspots(const counting::Hotspots &hotspots)
{
    if (m_stop->load())
        return;
    m_reading = false;
    QString text = m_summary;
    if (hotspots.status == counting::Hotspots::Status::Failed)
        text += QStringLiteral(" The hotspots could not be read: ") + report::qtext(hotspots.error);
    else if (!hotspots.unreadable.empty())
        text += QStringLiteral(" %1 versions of files could not be read, so changes in them are not counted.")
                    .arg(QLocale().toString(qlonglong(hotspots.unreadable.size())));
    m_status->setText(text);
    // Sorting is off while the rows are filled so rows do not move under the loop; it is then
    // sorted by Score, column 7, highest first.
    m_table->setSortingEnabled(false);
    m_table->setRowCount(int(hotspots.members.size()));
    for (int r = 0; r < int(hotspots.members.size()); ++r) {
        const counting::Hotspot &h = hotspots.members[std::size_t(r)];
        m_table->setItem(r, 0, new QTableWidgetItem(counting::visibleText(report::qtext(h.owner))));
        m_table->setItem(r, 1, new QTableWidgetItem(counting::visibleText(report::qtext(h.name))));
        m_table->setItem(r, 2, new QTableWidgetItem(counting::visibleText(report::qtext(h.path))));
        m_table->setItem(r, 3, new NumberItem(h.complexity));
        m_table->setItem(r, 4, new NumberItem(h.changes));
        m_table->setItem(r, 5, new NumberItem(h.authors));
        m_table->setItem(r, 6, new QTableWidgetItem(report::qtext(h.lastChanged)));
        m_table->setItem(r, 7, new NumberItem(h.score()));
    }
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(7, Qt::DescendingOrder);
    if (m_table->rowCount() > 0)
        m_table->selectRow(0);
    Q_EMIT readingFinished();
}
