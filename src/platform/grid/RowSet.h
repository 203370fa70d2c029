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

    // Groups of every level in one list: those of the first level, then
    // those of the second, and so on; a group's subgroups follow each other.
    struct Group {
        QVariant key;
        int first = 0; // position in the set of its first row
        int count = 0; // rows
        int level = 0;
        int parent = -1;     // index in groups()
        int firstChild = -1; // index in groups() of its first subgroup
        int childCount = 0;
    };

    void setFilter(int col, const ColumnFilter& filter); // an inactive filter removes it
    void clearFilters() { m_filters.clear(); }
    const QMap<int, ColumnFilter>& filters() const { return m_filters; }
    void setSort(int col, Qt::SortOrder order)
    {
        m_sortCol = col;
        m_sortOrder = order;
    }
    int sortColumn() const { return m_sortCol; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    void setGroupColumn(int col)
    {
        m_groupCols.clear();
        if (col >= 0)
            m_groupCols << col;
    }
    int groupColumn() const { return m_groupCols.isEmpty() ? -1 : m_groupCols.first(); }
    // Outermost first; empty: no grouping.
    void setGroupColumns(const QList<int>& cols) { m_groupCols = cols; }
    const QList<int>& groupColumns() const { return m_groupCols; }
    int groupLevels() const { return int(m_groupCols.size()); }
    int topGroupCount() const { return m_topGroups; }

    // Recomputes the set over `sourceRows` rows of the data set.
    void rebuild(int sourceRows, const ValueOf& value, const TextOf& text);

    int count() const { return m_identity ? m_sourceRows : int(m_order.size()); }
    int sourceRow(int pos) const { return m_identity ? pos : m_order[size_t(pos)]; }
    // Position of a data set row, -1 when the filter hides it.
    int positionOf(int sourceRow) const;
    const std::vector<Group>& groups() const { return m_groups; }
    int groupOf(int pos) const; // innermost group, -1 without grouping

    QVariant summary(int col, SummaryKind kind, int first, int count, const ValueOf& value) const;

private:
    QMap<int, ColumnFilter> m_filters;
    int m_sortCol = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QList<int> m_groupCols;

    int m_sourceRows = 0;
    bool m_identity = true;
    std::vector<int> m_order;
    std::vector<int> m_position; // by data set row; empty when identity
    std::vector<Group> m_groups;
    int m_topGroups = 0;
    int m_innermostStart = 0; // index in m_groups of the first innermost group
};

// Orders two cell values: nulls first, texts as the locale sorts them
// ignoring case, numbers and dates by value.
int compareCells(const QVariant& a, const QVariant& b);

} // namespace vesk::grid
