/*
 * Computes and words the totals of one column: add() takes the values one by one, result() gives
 * the figure for a kind, and summaryText() formats it for the footer. Money is summed as scaled
 * integers and other numbers as doubles, so a column of money alone keeps an exact sum. Two
 * counters run side by side, one for non-null values and one for those that were summed.
 */
#include "Summary.h"

#include "platform/core/Currency.h"
#include "platform/i18n/ResourceString.h"

namespace vesk::grid {

namespace {
VESK_RESOURCESTRING(DataGrid, Summary_None, "Retirer le total");
VESK_RESOURCESTRING(DataGrid, Summary_Count, "Compter");
VESK_RESOURCESTRING(DataGrid, Summary_Sum, "Additionner");
VESK_RESOURCESTRING(DataGrid, Summary_Min, "Minimum");
VESK_RESOURCESTRING(DataGrid, Summary_Max, "Maximum");
VESK_RESOURCESTRING(DataGrid, Summary_Average, "Moyenne");
} // namespace

QString summaryCaption(SummaryKind kind)
{
    switch (kind) {
    case SummaryKind::None: return Summary_None;
    case SummaryKind::Count: return Summary_Count;
    case SummaryKind::Sum: return Summary_Sum;
    case SummaryKind::Min: return Summary_Min;
    case SummaryKind::Max: return Summary_Max;
    case SummaryKind::Average: return Summary_Average;
    }
    return {};
}

bool summaryApplies(SummaryKind kind, bool numericColumn)
{
    return numericColumn || (kind != SummaryKind::Sum && kind != SummaryKind::Average);
}

namespace {
// Returns 0 for values that have no order, so add() keeps the one it met first.
int compareValues(const QVariant& a, const QVariant& b)
{
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return QString::localeAwareCompare(a.toString(), b.toString());
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less)
        return -1;
    if (o == QPartialOrdering::Greater)
        return 1;
    return 0;
}
} // namespace

void SummaryAccumulator::add(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return;
    ++m_count;
    if (value.metaType() == QMetaType::fromType<vesk::Currency>()) {
        m_money = true;
        m_moneySum += value.value<vesk::Currency>().scaled();
        ++m_numbers;
    } else if (isNumeric(value)) {
        m_sum += value.toDouble();
        ++m_numbers;
    }
    if (!m_min.isValid() || compareValues(value, m_min) < 0)
        m_min = value;
    if (!m_max.isValid() || compareValues(value, m_max) > 0)
        m_max = value;
}

QVariant SummaryAccumulator::result(SummaryKind kind) const
{
    // Money of 1.50 and 2.25 is held as 15000 and 22500; their sum 37500, divided by the scale,
    // adds 3.75 to the plain numbers.
    const double total = m_sum + double(m_moneySum) / double(vesk::Currency::Scale);
    switch (kind) {
    case SummaryKind::None: return {};
    // Zero, not null, when nothing was added, so the footer can show "Nb : 0".
    case SummaryKind::Count: return m_count;
    case SummaryKind::Sum:
        if (m_numbers == 0)
            return {};
        // Exact as long as plain numbers add nothing; otherwise the total is a double.
        if (m_money && m_sum == 0)
            return QVariant::fromValue(vesk::Currency::fromScaled(m_moneySum));
        return total;
    case SummaryKind::Average:
        if (m_numbers == 0)
            return {};
        // Divides by the values summed, not by m_count: 10, 20 and a value isNumeric() rejects
        // give 15, though the count is 3.
        return total / double(m_numbers);
    case SummaryKind::Min: return m_min;
    case SummaryKind::Max: return m_max;
    }
    return {};
}

QString summaryText(SummaryKind kind, const QVariant& result, const DisplayFormat& format, const QLocale& locale)
{
    if (kind == SummaryKind::None || !result.isValid() || result.isNull())
        return {};
    switch (kind) {
    case SummaryKind::Count: return QStringLiteral("Nb : ") + locale.toString(result.toLongLong());
    case SummaryKind::Sum: return QStringLiteral("Σ ") + formatValue(result, format, locale);
    case SummaryKind::Min: return QStringLiteral("Min : ") + formatValue(result, format, locale);
    case SummaryKind::Max: return QStringLiteral("Max : ") + formatValue(result, format, locale);
    case SummaryKind::Average: {
        DisplayFormat f = format;
        // An average of integers needs decimals: 1 and 2 give 1.5. Other formats of the column are
        // kept.
        if (f.kind == DisplayFormat::Kind::Default || f.kind == DisplayFormat::Kind::Integer)
            f = DisplayFormat::number(2);
        return QStringLiteral("Moy. : ") + formatValue(result, f, locale);
    }
    case SummaryKind::None: break;
    }
    return {};
}

} // namespace vesk::grid
