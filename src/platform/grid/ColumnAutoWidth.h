#pragma once
// Columns that share a view's width: the visible columns keep their shares
// of the width and fill the view exactly, so the list never scrolls
// sideways. A column the user widens by dragging its edge takes the width
// from the columns on its right; widths the program sets are scaled to fit
// at the next pass of the event loop.

#include <QObject>
#include <QPointer>

class QHeaderView;
class QTreeView;

namespace vesk::grid {

class ColumnAutoWidth : public QObject {
    Q_OBJECT
public:
    explicit ColumnAutoWidth(QTreeView* view);

    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    // Scales the visible columns to the view's width now.
    void distribute();

    // The narrowest a column gets: the header's own minimum, at least 24.
    int minimumWidth() const;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void onSectionResized(int logical, int oldSize, int newSize);
    void schedule();
    QList<int> visibleInOrder() const;
    int available() const;
    // Gives `sections` the width `total` in proportion to their sizes.
    void scale(const QList<int>& sections, int total);

    QTreeView* m_view;
    QHeaderView* m_header;
    // The watched viewports, compared with and never called: the filter
    // also sees the events of the view's own destruction, when its parts
    // are already gone.
    QPointer<QObject> m_viewport;
    QPointer<QObject> m_headerViewport;
    bool m_enabled = false;
    bool m_busy = false;
    bool m_dragging = false;
    bool m_scheduled = false;
};

} // namespace vesk::grid
