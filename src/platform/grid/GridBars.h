#pragma once
// The strips above and below a DataGrid's view: the group-by box, the
// filter row and the footer (whose cells follow the header's sections), and
// the group rows pinned over the top of the view.

#include "ColumnFilter.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <vector>

class QLineEdit;
class QToolButton;
class QTreeView;

namespace vesk::grid {

// Places child cells, or paints, at the x of each header section.
class SectionStrip : public QWidget {
    Q_OBJECT
public:
    SectionStrip(QTreeView* view, QWidget* parent);
    // Horizontal span of a column in this strip's coordinates; empty when hidden.
    QRect sectionRect(int logical) const;
    int columnAt(int x) const;

protected:
    virtual void reposition() {}
    QTreeView* m_view;
};

class FilterRow : public SectionStrip {
    Q_OBJECT
public:
    FilterRow(QTreeView* view, QWidget* parent);
    void rebuild(int columns);
    void setFilter(int col, const ColumnFilter& filter);
    ColumnFilter filter(int col) const;
    void clear();
    QLineEdit* editor(int col) const;
    QToolButton* operatorButton(int col) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void filterChanged(int col, const vesk::grid::ColumnFilter& filter);

protected:
    void reposition() override;
    void resizeEvent(QResizeEvent*) override { reposition(); }

private:
    struct Cell {
        QWidget* box = nullptr;
        QToolButton* op = nullptr;
        QLineEdit* edit = nullptr;
        ColumnFilter filter;
    };
    void showCell(int col);
    void readCell(int col);
    std::vector<Cell> m_cells;
};

struct FooterCell {
    QString text;
    QColor color; // invalid: the ordinary text colour
};

class GridFooter : public SectionStrip {
    Q_OBJECT
public:
    using CellOf = std::function<FooterCell(int line, int col)>;
    GridFooter(QTreeView* view, QWidget* parent, std::function<int()> lineCount, CellOf cell);
    QSize sizeHint() const override;
    int lineAt(int y) const;

Q_SIGNALS:
    void menuRequested(int line, int col, const QPoint& globalPos);

protected:
    void reposition() override { update(); }
    void paintEvent(QPaintEvent*) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int lineHeight() const { return fontMetrics().height() + 8; }
    std::function<int()> m_lines;
    CellOf m_cell;
};

// The grouping columns as items, outermost first. A column header dropped
// here groups by it; an item dragged off it, or its cross clicked, stops
// that grouping; an item dragged along it changes the order.
class GroupByBox : public QWidget {
    Q_OBJECT
public:
    explicit GroupByBox(QWidget* parent);
    void setItems(const QStringList& captions);
    const QStringList& items() const { return m_items; }
    QRect itemRect(int item) const;
    QRect closeRect(int item) const;
    // Where an item let go at `pos` goes among the items.
    int insertPosition(const QPoint& pos) const;
    static QString hintText();
    QSize sizeHint() const override;

Q_SIGNALS:
    void removeRequested(int item);
    void moveRequested(int from, int to); // `to` counts the items before it was taken

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QStringList m_items;
    int m_pressed = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
};

// Paints, over the top of the view, the group rows of the groups whose
// rows are at the top while their own row is scrolled out of sight.
class PinnedGroupRows : public QWidget {
    Q_OBJECT
public:
    explicit PinnedGroupRows(QTreeView* view);
    // Outermost first; empty while nothing is pinned.
    const QList<int>& groups() const { return m_groups; }
    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QTreeView* m_view;
    QList<int> m_groups;
    int m_rowHeight = 0;
};

} // namespace vesk::grid
