#include "ui/WinHistory.h"

#include "core/history/GitLog.h"
#include "ui/NumberItem.h"
#include "ui/QtText.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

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
    return QStringLiteral("%1 (%2): %3 files, %4 lines of method code, %5 other lines, %6 in all")
        .arg(report::qtext(p.commit.substr(0, 12)), report::qtext(p.date))
        .arg(QLocale().toString(qlonglong(p.files)))
        .arg(QLocale().toString(qlonglong(methodCode(p))))
        .arg(QLocale().toString(qlonglong(p.total() - methodCode(p))))
        .arg(QLocale().toString(qlonglong(p.total())));
}

void HistoryChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(8, 8, -8, -8);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    if (m_points.empty())
        return;
    std::int64_t most = 1;
    for (const counting::HistoryPoint &p : m_points)
        most = std::max(most, p.total());
    const auto x = [&](std::size_t i) {
        return m_points.size() == 1 ? area.center().x()
                                    : area.left() + area.width() * double(i) / double(m_points.size() - 1);
    };
    const auto y = [&](std::int64_t v) { return area.bottom() - area.height() * double(v) / double(most); };
    QPainterPath method, all;
    method.moveTo(x(0), area.bottom());
    all.moveTo(x(0), area.bottom());
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        method.lineTo(x(i), y(methodCode(m_points[i])));
        all.lineTo(x(i), y(m_points[i].total()));
    }
    method.lineTo(x(m_points.size() - 1), area.bottom());
    all.lineTo(x(m_points.size() - 1), area.bottom());
    QColor other = palette().color(QPalette::Mid);
    painter.fillPath(all, other);
    painter.fillPath(method, palette().color(QPalette::Highlight));
    if (m_picked >= 0) {
        painter.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DashLine));
        painter.drawLine(QPointF(x(std::size_t(m_picked)), area.top()), QPointF(x(std::size_t(m_picked)), area.bottom()));
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void HistoryChart::mouseMoveEvent(QMouseEvent *event)
{
    if (m_points.size() < 2)
        return;
    const double left = 8;
    const double width = std::max(1.0, double(this->width()) - 16);
    const double at = (event->position().x() - left) / width * double(m_points.size() - 1);
    pick(int(std::lround(at)));
}

void HistoryChart::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left: pick(m_picked - 1); return;
    case Qt::Key_Right: pick(m_picked + 1); return;
    case Qt::Key_Home: pick(0); return;
    case Qt::Key_End: pick(int(m_points.size()) - 1); return;
    default: QWidget::keyPressEvent(event);
    }
}

bool WinHistory::inWorkTree(const std::filesystem::path &folder, QString &why)
{
    std::string error;
    if (counting::openRepository(folder, "HEAD", error))
        return true;
    why = report::qtext(error);
    return false;
}

WinHistory::WinHistory(std::filesystem::path folder, QWidget *parent)
    : QWidget(parent, Qt::Window), m_stop(std::make_shared<std::atomic<bool>>(false))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("History - %1").arg(counting::nativePath(folder)));
    auto *layout = new QVBoxLayout(this);
    m_status = new QLabel(QStringLiteral("Reading the history from the git repository…"), this);
    m_status->setAccessibleName(QStringLiteral("History status"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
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
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 3);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setAutoDefault(false);
    bottom->addWidget(m_close);
    layout->addLayout(bottom);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &WinHistory::stopOrClose);
    setTabOrder(m_chart, m_table);
    setTabOrder(m_table, m_close);
    resize(900, 640);

    // Read off the window's thread; the results come back only to a window
    // that is still open.
    // When the window closes, git is stopped and the thread ends soon after.
    QPointer<WinHistory> self(this);
    m_reader = std::thread([self, folder = std::move(folder), stop = m_stop] {
        // Everything reaches the window on its own thread, and only while it is open.
        const auto post = [self](auto &&deliver) {
            QMetaObject::invokeMethod(
                qApp,
                [self, deliver = std::move(deliver)] {
                    if (self)
                        deliver(*self);
                },
                Qt::QueuedConnection);
        };
        const auto progress = [&post](const std::string &text) {
            post([text = report::qtext(text)](WinHistory &w) {
                if (w.m_reading)
                    w.m_status->setText(text);
            });
        };
        counting::HistoryOptions h;
        h.folder = folder;
        h.categories = true;
        h.stop = stop.get();
        auto history = std::make_shared<counting::History>(counting::readHistory(h, progress));
        post([history](WinHistory &w) { w.showHistory(*history); });
        if (stop->load() || history->status == counting::History::Status::Failed)
            return;
        counting::HotspotOptions s;
        s.folder = folder;
        s.stop = stop.get();
        auto hotspots = std::make_shared<counting::Hotspots>(counting::readHotspots(s, progress));
        post([hotspots](WinHistory &w) { w.showHotspots(*hotspots); });
    });
}

WinHistory::~WinHistory()
{
    m_stop->store(true);
    if (m_reader.joinable())
        m_reader.join();
}

void WinHistory::stopOrClose()
{
    if (!m_reading) {
        close();
        return;
    }
    m_stop->store(true);
    m_reading = false;
    m_status->setText(m_historyShown ? QStringLiteral("Stopped: the history is shown; the hotspots were not read.")
                                     : QStringLiteral("Stopped before the history was read."));
    Q_EMIT readingFinished();
}

void WinHistory::showHistory(const counting::History &history)
{
    if (m_stop->load())
        return; // stopped meanwhile: a stopped reading is not shown as if it were complete
    if (history.status == counting::History::Status::Failed) {
        m_reading = false;
        m_status->setText(QStringLiteral("The history could not be read: %1").arg(report::qtext(history.error)));
        Q_EMIT readingFinished();
        return;
    }
    m_historyShown = true;
    QString text = QStringLiteral("%1 commits on the first-parent line, oldest left; method code in the highlight "
                                  "colour, the other lines above it. Left and Right pick a commit.")
                       .arg(QLocale().toString(qlonglong(history.points.size())));
    if (history.shallow)
        text += QStringLiteral(" The clone is shallow: the history starts at its first commit shown.");
    if (history.status == counting::History::Status::Damaged)
        text += QStringLiteral(" ") + report::qtext(history.error);
    m_status->setText(text + QStringLiteral(" Reading the hotspots…"));
    m_summary = text;
    m_chart->setPoints(history.points);
    m_chart->setFocus();
}

void WinHistory::showHotspots(const counting::Hotspots &hotspots)
{
    if (m_stop->load())
        return;
    m_reading = false;
    m_status->setText(hotspots.status == counting::Hotspots::Status::Failed
                          ? m_summary + QStringLiteral(" The hotspots could not be read: ") + report::qtext(hotspots.error)
                          : m_summary);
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
