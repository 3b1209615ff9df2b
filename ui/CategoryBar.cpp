/*
 * Keeps a copy of the category counts and turns them into a spoken description and a tooltip
 * giving each category's lines and share. It paints a rounded bar whose segments come from
 * segments() and whose colours come from colour(). Both static helpers take their inputs as
 * arguments, so they work without a widget; paintEvent passes them the widget's own counts and
 * palette.
 */
#include "ui/CategoryBar.h"
#include "ui/QtText.h"

#include "core/analysis/Insights.h"
#include "output/InsightFormats.h"

#include <QPainter>
#include <QPainterPath>

using counting::Category;
using counting::kCategoryCount;

namespace {

// A window colour with lightness below 128 of 255 counts as dark.
bool isDark(const QPalette &palette) { return palette.color(QPalette::Window).lightness() < 128; }

} // namespace

CategoryBar::CategoryBar(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Lines by category"));
}

void CategoryBar::setCounts(const counting::CategoryCounts &counts)
{
    m_counts = counts;
    const qint64 all = counts.codeSum() + counts.commentSum();
    QStringList parts;
    for (int i = 0; i < kCategoryCount; ++i) {
        const auto c = Category(i);
        // One part per category: its title, its line count and its share of all code and comment
        // lines.
        parts << QStringLiteral("%1 %2 lines, %3").arg(report::qtext(counting::categoryTitle(c))).arg(counts.lines(c))
                     .arg(report::qtext(report::percentText(counts.lines(c), all)));
    }
    setAccessibleDescription(parts.join(QStringLiteral("; ")));
    // The same parts are joined with semicolons for the accessible description and with line
    // breaks for the tooltip.
    setToolTip(parts.join(u'\n'));
    update();
}

QColor CategoryBar::colour(Category c, const QPalette &palette)
{
    // One hue per category; saturated on a light palette, lighter on a dark one.
    static const int hues[kCategoryCount] = {210, 35, 130, 280, 50, 0};
    // The category's index picks its hue, so the table follows the order of Category; Other
    // ignores its hue and is drawn grey.
    const int hue = hues[int(c)];
    if (c == Category::Other)
        return isDark(palette) ? QColor(0x9a, 0x9a, 0x9a) : QColor(0x8a, 0x8a, 0x8a);
    return isDark(palette) ? QColor::fromHsl(hue, 150, 150) : QColor::fromHsl(hue, 170, 110);
}

std::array<QRectF, kCategoryCount> CategoryBar::segments(const counting::CategoryCounts &counts, const QRectF &rect)
{
    std::array<QRectF, kCategoryCount> out{};
    const qint64 all = counts.codeSum() + counts.commentSum();
    // With no lines at all, every rectangle stays empty and nothing is filled.
    if (all <= 0)
        return out;
    qint64 before = 0;
    for (int i = 0; i < kCategoryCount; ++i) {
        const qint64 n = counts.lines(Category(i));
        if (n <= 0)
            continue;
        // From the running sums, so the segments meet exactly and fill the bar.
        const double x0 = rect.left() + rect.width() * double(before) / double(all);
        before += n;
        const double x1 = rect.left() + rect.width() * double(before) / double(all);
        // With counts 30 and 10 on a bar from 0 to 100, the first segment spans 0 to 75 and the
        // second 75 to 100.
        out[std::size_t(i)] = QRectF(x0, rect.top(), x1 - x0, rect.height());
    }
    return out;
}

// Two text lines tall; the fixed vertical size policy keeps that height.
QSize CategoryBar::sizeHint() const { return {480, fontMetrics().height() * 2}; }
QSize CategoryBar::minimumSizeHint() const { return {120, fontMetrics().height() * 2}; }

void CategoryBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1.5 so that the 1-pixel outline drawn later lies wholly inside the widget.
    const QRectF bar = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QPainterPath outline;
    outline.addRoundedRect(bar, 4, 4);
    p.fillPath(outline, palette().color(QPalette::Base));
    p.save();
    // Clipping to the rounded outline rounds the outer corners of the first and last segments.
    p.setClipPath(outline);
    const auto segs = segments(m_counts, bar);
    for (int i = 0; i < kCategoryCount; ++i) {
        if (!segs[std::size_t(i)].isEmpty())
            p.fillRect(segs[std::size_t(i)], colour(Category(i), palette()));
    }
    p.restore();
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.drawPath(outline);
    // Over an empty bar, placeholder text says that no lines were counted.
    if (m_counts.codeSum() + m_counts.commentSum() == 0) {
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(bar, Qt::AlignCenter, QStringLiteral("No counted lines"));
    }
}
