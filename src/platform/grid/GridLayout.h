#pragma once
// What a user changes in a grid and finds again next time: column order,
// widths and visibility, sorting, grouping, footer and group-footer totals,
// whether the filter row and the group-by box are shown. Not the filter
// itself.

#include "Summary.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

class QSettings;

namespace vesk::grid {

struct ColumnLayout {
    QString field;
    int width = 100;
    bool visible = true;
    friend bool operator==(const ColumnLayout&, const ColumnLayout&) = default;
};

struct GridLayout {
    QList<ColumnLayout> columns; // in display order
    QString sortField;           // empty: the data set's order
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    QStringList groupFields; // outermost first; empty: no grouping
    bool footerVisible = false;
    bool groupFootersVisible = false;
    bool filterRowVisible = false;
    bool groupByBoxVisible = false;
    QMap<QString, SummaryKind> footerSummaries; // by field
    QMap<QString, SummaryKind> groupSummaries;

    bool isEmpty() const { return columns.isEmpty(); }
    friend bool operator==(const GridLayout&, const GridLayout&) = default;

    QByteArray toByteArray() const;
    // An empty or unreadable text gives an empty layout, which a grid
    // ignores: it keeps its defaults.
    static GridLayout fromByteArray(const QByteArray& data);

    // Values under the current group of the settings, the filter row as the
    // Boolean "ViewFilterBox".
    void save(QSettings& settings) const;
    static GridLayout load(QSettings& settings);
};

} // namespace vesk::grid
