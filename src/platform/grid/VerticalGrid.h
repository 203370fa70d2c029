#pragma once
// A property grid: captions on the left, values on the right, rows grouped
// under categories. A row either shows a field of a data set's current row
// (and edits it through the edit cycle) or holds a value of its own, as the
// search panels' rows do; hidden rows keep their values. Rows carry a tag
// so that a window can hide a set of them at once.

#include "GridColumn.h"

#include "platform/db/DataSet.h"

#include <QPointer>
#include <QTreeWidget>

namespace vesk::grid {

enum class RowEditor { Text, Number, Date, Check, Lookup };

struct VerticalRow {
    QString name;    // how the program finds the row
    QString caption; // empty: the name
    QString field;   // empty: the row holds its own value
    RowEditor editor = RowEditor::Text;
    int tag = 0;
    bool readOnly = false;
    DisplayFormat format; // numbers and dates
    LookupSpec lookup;    // for RowEditor::Lookup
    QVariant value;       // initial value of an unbound row
};

class VerticalGrid : public QTreeWidget {
    Q_OBJECT
public:
    enum class GridLines { None, Horizontal, Vertical, Both };

    explicit VerticalGrid(QWidget* parent = nullptr);

    QTreeWidgetItem* addCategory(const QString& caption, bool expanded = true, int tag = 0,
                                 QTreeWidgetItem* parentCategory = nullptr);
    QTreeWidgetItem* addRow(const VerticalRow& row, QTreeWidgetItem* category = nullptr);
    QTreeWidgetItem* rowItem(const QString& name) const;
    const VerticalRow* rowOf(const QTreeWidgetItem* item) const; // null for a category
    QList<QTreeWidgetItem*> allRows() const;                     // categories and rows, in display order

    void setDataSet(db::DataSet* dataSet);
    db::DataSet* dataSet() const { return m_ds; }
    // Shows the data set's current row now; after a move it otherwise does
    // at the next pass of the event loop.
    void syncWithDataSet();

    QVariant value(const QString& name) const;
    QString displayText(const QString& name) const;
    // Bound rows go through the data set's edit cycle; false when it refuses.
    bool setValue(const QString& name, const QVariant& value);

    void setRowCaption(const QString& name, const QString& caption); // at a language change
    void setRowVisible(const QString& name, bool on);
    bool isRowVisible(const QString& name) const;
    static int tagOf(const QTreeWidgetItem* item);
    void setTag(QTreeWidgetItem* item, int tag);

    void setGridLines(GridLines lines);
    GridLines gridLines() const { return m_lines; }
    void setGridLineWidth(int width);
    int gridLineWidth() const { return m_lineWidth; }
    bool drawsHorizontalLines() const { return m_lines == GridLines::Horizontal || m_lines == GridLines::Both; }
    void setDefaultRowHeight(int height);
    int rowHeight(const QTreeWidgetItem* item) const; // without its line
    // The rows on screen: visible, under visible and expanded categories.
    QList<QTreeWidgetItem*> shownRows() const;

    // Batches row changes: no repaint until the matching endUpdate().
    void beginUpdate();
    void endUpdate();

Q_SIGNALS:
    void valueChanged(const QString& name, const QVariant& value);
    void editFailed(const QString& message);

private:
    friend class VerticalGridDelegate;
    void refreshBound();
    void showValue(QTreeWidgetItem* item);
    QVariant rawValue(const QTreeWidgetItem* item) const;
    void applyMargins();

    QPointer<db::DataSet> m_ds;
    QList<VerticalRow> m_rows; // index kept in the item
    GridLines m_lines = GridLines::Both;
    int m_lineWidth = 1;
    int m_rowHeight = 0;
    int m_updates = 0;
    bool m_showing = false;
    bool m_refreshPending = false;
};

// Sets the grid's height to that of its shown rows: with w the line width
// and h = w when horizontal lines are drawn (else 0), the sum over the shown
// rows of (row height + h), plus 2 × w, plus h.
void FitVerticalGridHeight(VerticalGrid* grid);
// Shows every row, then fits the height.
void ShowAllRows(VerticalGrid* grid);
// Hides the rows tagged 1, then fits the height.
void HideTaggedRows(VerticalGrid* grid);

} // namespace vesk::grid
