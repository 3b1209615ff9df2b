#pragma once
// A horizontal bar split into the six categories of counted lines, each
// segment as long as its share, in colours that suit the window's palette
// (lighter ones on a dark palette). Drawn with QPainter.

#include "core/xojo/Structure.h"

#include <QWidget>

class CategoryBar final : public QWidget {
    Q_OBJECT
public:
    explicit CategoryBar(QWidget *parent = nullptr);

    void setCounts(const counting::CategoryCounts &counts);
    const counting::CategoryCounts &counts() const { return m_counts; }

    // The colour of a category's segment (and legend swatch) on a palette.
    static QColor colour(counting::Category c, const QPalette &palette);
    // The segment rectangles inside rect, in category order; empty ones for
    // categories without lines.
    static std::array<QRectF, counting::kCategoryCount> segments(const counting::CategoryCounts &counts,
                                                                   const QRectF &rect);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    counting::CategoryCounts m_counts;
};
