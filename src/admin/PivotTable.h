#pragma once
// A pivot of a result's rows: fields placed in the filter, row, column and
// data areas; the rows' values summed (or counted, ...) per row and column
// heading, with subtotals per level and grand totals, headings collapsed or
// expanded. Widget-free: the views show what `compute` returns.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace vesk::db {
class DataSet;
}

namespace vesk {

enum class PivotArea { Filter, Row, Column, Data };
enum class PivotSummary { Sum, Count, Min, Max, Average };

struct PivotField {
    QString field; // the result's field
    QString caption;
    PivotArea area = PivotArea::Filter;
    PivotSummary summary = PivotSummary::Sum;
    QSet<QString> hidden; // values (as text) whose rows are left out
};

// One heading of the rows or of the columns: the values of the area's
// fields down to its level; a total heading stands for all the rows under
// its values (the grand total has none).
struct PivotHeading {
    QVariantList values;
    bool total = false;
    bool collapsed = false; // shows the total of the values under it
    int level() const { return int(values.size()); }
};

struct PivotResult {
    QStringList rowFields;    // captions, in the area's order
    QStringList columnFields; // captions
    QStringList dataFields;   // captions
    QList<PivotHeading> rows;
    QList<PivotHeading> columns;
    // cells[row][column * dataFields + data]; null where no row falls
    std::vector<std::vector<QVariant>> cells;
    QVariant cell(int row, int column, int data = 0) const
    {
        return cells[size_t(row)][size_t(column * int(dataFields.size()) + data)];
    }
};

class PivotTable {
public:
    // The rows the pivot reads: a data set, or rows given directly.
    void setSource(const db::DataSet* source);
    void setRows(const QStringList& fieldNames, std::vector<std::vector<QVariant>> rows);

    // The fields brought in line with the source's: fields it no longer has
    // go, new ones come in the filter area; the others keep their place.
    void syncFields();
    const QList<PivotField>& fields() const { return m_fields; }
    int fieldIndex(const QString& field) const;
    // Puts a field in an area at a position (-1: at its end).
    void setArea(const QString& field, PivotArea area, int position = -1);
    void setSummary(const QString& field, PivotSummary summary);
    void setHiddenValues(const QString& field, const QSet<QString>& values);
    // The distinct values of a field, as text, sorted.
    QStringList values(const QString& field) const;
    // The fields of an area, in order.
    QStringList area(PivotArea area) const;

    bool showSubtotals = true;
    bool showGrandTotals = true;
    void expandAll();
    void collapseAll(); // every heading but those of the last field of its area
    void setCollapsed(bool rows, const QVariantList& values, bool collapsed);

    PivotResult compute() const;

    // The text of a value as headings and exports show it.
    static QString text(const QVariant& v);

private:
    QStringList sourceFields() const;
    QVariant sourceValue(int row, int field) const;
    int sourceRowCount() const;

    const db::DataSet* m_source = nullptr;
    QStringList m_names;
    std::vector<std::vector<QVariant>> m_rows;
    QList<PivotField> m_fields;                        // in area order within each area
    QSet<QString> m_collapsedRows, m_collapsedColumns; // paths of headings
};

// The pivot as a table of text, every level shown: the row headings'
// columns, then one column per column heading and data field; the column
// headings on top, one line per column field (and one for the data fields
// when there are several).
QList<QStringList> PivotAsText(const PivotResult& r);

} // namespace vesk
