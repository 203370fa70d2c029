#pragma once
// Which rows of a data set a grid shows, in which order and in which groups:
// the filter row's conditions, the sort column, the group column. Without
// any of them the set is the data set itself and costs nothing, so a large
// result opens without reading its values; a condition, a sort or a group
// reads the one column it needs.

#include "ColumnFilter.h"
#include "Summary.h"

#include <QMap>
#include <QVariant>

#include <functional>
#include <vector>

namespace vesk::grid {

class RowSet {
public:
    using ValueOf = std::function<QVariant(int row, int col)>;
    using TextOf = std::function<QString(int row, int col)>;

    struct Group {
        QVariant key;
        int first = 0;  // position in the set
        int count = 0;
    };

    void setFilter(int col, const ColumnFilter& filter);  // an inactive filter removes it
    void clearFilters() { m_filters.clear(); }
    const QMap<int, ColumnFilter>& filters() const { return m_filters; }
    void setSort(int col, Qt::SortOrder order) { m_sortCol = col; m_sortOrder = order; }
    int sortColumn() const { return m_sortCol; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    void setGroupColumn(int col) { m_groupCol = col; }
    int groupColumn() const { return m_groupCol; }

    // Recomputes the set over `sourceRows` rows of the data set.
    void rebuild(int sourceRows, const ValueOf& value, const TextOf& text);

    int count() const { return m_identity ? m_sourceRows : int(m_order.size()); }
    int sourceRow(int pos) const { return m_identity ? pos : m_order[size_t(pos)]; }
    // Position of a data set row, -1 when the filter hides it.
    int positionOf(int sourceRow) const;
    const std::vector<Group>& groups() const { return m_groups; }
    int groupOf(int pos) const;  // index in groups(), -1 without grouping

    QVariant summary(int col, SummaryKind kind, int first, int count, const ValueOf& value) const;

private:
    QMap<int, ColumnFilter> m_filters;
    int m_sortCol = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_groupCol = -1;

    int m_sourceRows = 0;
    bool m_identity = true;
    std::vector<int> m_order;
    std::vector<int> m_position;  // by data set row; empty when identity
    std::vector<Group> m_groups;
};

// Orders two cell values: nulls first, texts as the locale sorts them
// ignoring case, numbers and dates by value.
int compareCells(const QVariant& a, const QVariant& b);

} // namespace vesk::grid
