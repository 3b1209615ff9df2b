#pragma once
// A table cell that shows a whole number with the locale's digit grouping
// and sorts by the number.

#include <QLocale>
#include <QTableWidgetItem>

#include <cstdint>

class NumberItem final : public QTableWidgetItem {
public:
    explicit NumberItem(std::int64_t n) : QTableWidgetItem(QLocale().toString(qlonglong(n))), m_n(n)
    {
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    bool operator<(const QTableWidgetItem &other) const override
    {
        const auto *o = dynamic_cast<const NumberItem *>(&other);
        return o ? m_n < o->m_n : QTableWidgetItem::operator<(other);
    }

private:
    std::int64_t m_n;
};
