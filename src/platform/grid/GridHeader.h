#pragma once
// The column header of a DataGrid: besides what a QHeaderView does, it
// shows the check box that selects every row, the filter button of one
// column, and lets a section be dragged out of it (onto the group-by box).

#include <QHeaderView>

namespace vesk::grid {

// The logical index of the leftmost section the header shows; -1 when it
// shows none.
int firstShownSection(const QHeaderView* header);

class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit GridHeader(QWidget* parent = nullptr);

    void setCheckBoxShown(bool on);
    bool isCheckBoxShown() const { return m_checkShown; }
    void setCheckState(Qt::CheckState state);
    Qt::CheckState checkState() const { return m_checkState; }
    // In the first shown section; empty while no check box is shown.
    QRect checkBoxRect() const;

    void setFilterButtonColumn(int logical); // -1: none
    int filterButtonColumn() const { return m_filterColumn; }
    QRect filterButtonRect() const; // empty while none is shown

Q_SIGNALS:
    void checkBoxClicked();
    void filterButtonClicked(int logical);
    // A section was dragged out of the header and let go at `globalPos`.
    void sectionDropped(int logical, const QPoint& globalPos);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    QRect sectionRect(int logical) const;
    bool m_checkShown = false;
    Qt::CheckState m_checkState = Qt::Unchecked;
    int m_filterColumn = -1;
    int m_pressed = -1; // section pressed that may be dragged out
    QPoint m_pressPos;
    bool m_draggingOut = false;
    bool m_ownClick = false; // the press went to the check box or filter button
};

} // namespace vesk::grid
