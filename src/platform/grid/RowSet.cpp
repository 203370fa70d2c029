/*
 * Turns filters, group columns and a sort column into a list of data set row numbers, m_order,
 * with its inverse m_position. The setters just store conditions; rebuild() has to run after them,
 * and after the rows change, before positions or groups are read. It filters first, then sorts by
 * group keys and sort key, then cuts the sorted list into groups level by level. With no condition
 * set, positions equal row numbers and both lists stay empty.
 */
#include "RowSet.h"

#include "platform/core/Currency.h"

#include <QCollator>

#include <algorithm>
#include <numeric>

namespace vesk::grid {

namespace {
const QCollator& collator()
{
    static const QCollator c = [] {
        QCollator x;
        x.setCaseSensitivity(Qt::CaseInsensitive);
        return x;
    }();
    return c;
}

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}
} // namespace

// Two nulls are equal, which keeps the order consistent for sorting. Currency is compared by its
// own operator, and pairs QVariant cannot order fall back to their texts.
int compareCells(const QVariant& a, const QVariant& b)
{
    const bool na = isNull(a), nb = isNull(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return collator().compare(a.toString(), b.toString());
    if (a.metaType() == QMetaType::fromType<vesk::Currency>() && a.metaType() == b.metaType()) {
        const auto x = a.value<vesk::Currency>(), y = b.value<vesk::Currency>();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less)
        return -1;
    if (o == QPartialOrdering::Greater)
        return 1;
    if (o == QPartialOrdering::Unordered)
        return collator().compare(a.toString(), b.toString());
    return 0;
}

void RowSet::setFilter(int col, const ColumnFilter& filter)
{
    if (filter.isActive())
        m_filters.insert(col, filter);
    else
        m_filters.remove(col);
}

void RowSet::rebuild(int sourceRows, const ValueOf& value, const TextOf& text)
{
    m_sourceRows = sourceRows;
    m_groups.clear();
    m_topGroups = 0;
    m_innermostStart = 0;
    m_identity = m_filters.isEmpty() && m_sortCol < 0 && m_groupCols.isEmpty();
    m_order.clear();
    m_position.clear();
    if (m_identity)
        return;

    m_order.reserve(size_t(sourceRows));
    for (int r = 0; r < sourceRows; ++r) {
        bool pass = true;
        for (auto it = m_filters.cbegin(); it != m_filters.cend() && pass; ++it)
            pass = it.value().accepts(value(r, it.key()), text(r, it.key()));
        if (pass)
            m_order.push_back(r);
    }

    if (m_sortCol >= 0 || !m_groupCols.isEmpty()) {
        // Read each key once: converting values is what costs.
        const int levels = int(m_groupCols.size());
        std::vector<std::vector<QVariant>> groupKeys(static_cast<size_t>(levels));
        for (int l = 0; l < levels; ++l) {
            // Indexed by data set row, not by position, because sorting moves the positions;
            // entries of filtered rows stay empty.
            groupKeys[size_t(l)].resize(size_t(sourceRows));
            for (int r : m_order)
                groupKeys[size_t(l)][size_t(r)] = value(r, m_groupCols[l]);
        }
        std::vector<QVariant> sortKeys;
        if (m_sortCol >= 0) {
            sortKeys.resize(size_t(sourceRows));
            for (int r : m_order)
                sortKeys[size_t(r)] = value(r, m_sortCol);
        }
        const bool desc = m_sortOrder == Qt::DescendingOrder;
        // Groups sort ascending whatever the sort order, which applies to the sort key alone.
        // Descending swaps the test instead of reversing the list, so equal rows keep the data
        // set's order; null sort keys then come last.
        std::stable_sort(m_order.begin(), m_order.end(), [&](int x, int y) {
            for (const auto& keys : groupKeys) {
                const int g = compareCells(keys[size_t(x)], keys[size_t(y)]);
                if (g != 0)
                    return g < 0;
            }
            if (sortKeys.empty())
                return false;
            const int c = compareCells(sortKeys[size_t(x)], sortKeys[size_t(y)]);
            return desc ? c > 0 : c < 0;
        });
        // Level by level: a group of level l ends where its key or the key
        // of an outer level changes, that is where its parent ends.
        int parentStart = -1, parentEnd = -1;
        // Sorted keys (A,x), (A,y), (B,y) give A and B at index 0 and 1, then x, y, y at 2 to 4
        // with parents 0, 0, 1: the second y is a new group because its parent changed.
        for (int l = 0; l < levels; ++l) {
            const int levelStart = int(m_groups.size());
            int parent = parentStart;
            for (int pos = 0; pos < int(m_order.size()); ++pos) {
                const QVariant& k = groupKeys[size_t(l)][size_t(m_order[size_t(pos)])];
                // The first row of a level opens a group without reading back(), which would still
                // be a group of the level above.
                bool fresh = m_groups.size() == size_t(levelStart) || compareCells(m_groups.back().key, k) != 0;
                if (l > 0) {
                    while (parent + 1 < parentEnd && m_groups[size_t(parent + 1)].first <= pos)
                        ++parent; // pos entered the next outer group
                    fresh = fresh || m_groups.back().parent != parent;
                }
                if (fresh) {
                    Group g{k, pos, 0, l, l > 0 ? parent : -1, -1, 0};
                    if (l > 0) {
                        Group& p = m_groups[size_t(parent)];
                        // The new group is not in the list yet, so size() is its index. p must not
                        // be used after push_back(), which can move the groups.
                        if (p.childCount++ == 0)
                            p.firstChild = int(m_groups.size());
                    }
                    m_groups.push_back(g);
                }
                ++m_groups.back().count;
            }
            if (l == 0)
                m_topGroups = int(m_groups.size());
            parentStart = levelStart;
            parentEnd = int(m_groups.size());
            m_innermostStart = levelStart;
        }
    }

    m_position.assign(size_t(sourceRows), -1);
    for (int pos = 0; pos < int(m_order.size()); ++pos)
        m_position[size_t(m_order[size_t(pos)])] = pos;
}

int RowSet::positionOf(int sourceRow) const
{
    if (sourceRow < 0 || sourceRow >= m_sourceRows)
        return -1;
    return m_identity ? sourceRow : m_position[size_t(sourceRow)];
}

int RowSet::groupOf(int pos) const
{
    if (m_groups.empty())
        return -1;
    const auto begin = m_groups.begin() + m_innermostStart;
    // With first positions 0, 2 and 5, position 3 stops at the third group, and the one before it
    // holds the row.
    auto it = std::upper_bound(begin, m_groups.end(), pos, [](int p, const Group& g) { return p < g.first; });
    return int(it - m_groups.begin()) - 1;
}

QVariant RowSet::summary(int col, SummaryKind kind, int first, int count, const ValueOf& value) const
{
    SummaryAccumulator acc;
    // first counts in the shown order, so a group's first and count can be passed as they are.
    for (int pos = first; pos < first + count; ++pos)
        acc.add(value(sourceRow(pos), col));
    return acc.result(kind);
}

} // namespace vesk::grid
