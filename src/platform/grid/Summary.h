#pragma once
// Totals of one column over a set of rows: the footer's and the group
// footers'. Null values are left out of every kind, count included.

#include "GridColumn.h"

#include <QVariant>

#include <cstdint>

namespace vesk::grid {

enum class SummaryKind { None, Count, Sum, Min, Max, Average };

QString summaryCaption(SummaryKind kind); // the menu's text
// Sum and average need numbers; the other kinds take any value.
bool summaryApplies(SummaryKind kind, bool numericColumn);

class SummaryAccumulator {
public:
    void add(const QVariant& value);
    qint64 count() const { return m_count; }
    // Null when no value counted (a sum of nothing shows nothing).
    QVariant result(SummaryKind kind) const;

private:
    qint64 m_count = 0;
    qint64 m_numbers = 0;
    double m_sum = 0;
    std::int64_t m_moneySum = 0; // four decimals, kept exact
    bool m_money = false;
    QVariant m_min, m_max;
};

// The footer text of a result: "Nb : 12", "Σ 1 234,50" ...; count is an
// integer whatever the column's format.
QString summaryText(SummaryKind kind, const QVariant& result, const DisplayFormat& format,
                    const QLocale& locale = QLocale());

} // namespace vesk::grid
