/*
 * Fits the visible columns to the view by two paths. Viewport resizes, section count changes and
 * widths set by the program queue one distribute() through schedule(), while a drag is answered at
 * once in onSectionResized(). Both paths size columns through scale(), whose own resizeSection()
 * calls come back as sectionResized signals and are ignored while m_busy is set. Nothing is
 * resized until setEnabled(true).
 */
#include "ColumnAutoWidth.h"

#include <QEvent>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace vesk::grid {

ColumnAutoWidth::ColumnAutoWidth(QTreeView* view)
    : QObject(view), m_view(view), m_header(view->header()), m_viewport(view->viewport()),
      m_headerViewport(m_header->viewport())
{
    m_viewport->installEventFilter(this);
    m_headerViewport->installEventFilter(this);
    connect(m_header, &QHeaderView::sectionResized, this, &ColumnAutoWidth::onSectionResized);
    connect(m_header, &QHeaderView::sectionCountChanged, this, &ColumnAutoWidth::schedule);
}

void ColumnAutoWidth::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    m_view->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (on)
        distribute();
}

QList<int> ColumnAutoWidth::visibleInOrder() const
{
    QList<int> out;
    for (int v = 0; v < m_header->count(); ++v) {
        const int logical = m_header->logicalIndex(v);
        if (!m_header->isSectionHidden(logical))
            out << logical;
    }
    return out;
}

int ColumnAutoWidth::minimumWidth() const
{
    return std::max(24, m_header->minimumSectionSize());
}

int ColumnAutoWidth::available() const
{
    return m_view->viewport()->width();
}

void ColumnAutoWidth::scale(const QList<int>& sections, int total)
{
    if (sections.isEmpty())
        return;
    qint64 current = 0;
    // A size of 0 counts as 1, so `current` cannot be zero in the division below.
    for (int s : sections)
        current += std::max(1, m_header->sectionSize(s));
    total = std::max(total, minimumWidth() * int(sections.size()));
    m_busy = true;
    int given = 0;
    qint64 before = 0;
    // Sizes 100, 200, 300 scaled to 500: the running ends are 83, 250 and 500, giving widths 83,
    // 167 and 250.
    for (int i = 0; i < sections.size(); ++i) {
        before += std::max(1, m_header->sectionSize(sections[i]));
        // Rounding the running end keeps the sum exact: the last column
        // ends on the view's edge.
        const int end = i + 1 == sections.size() ? total : int(before * total / current);
        m_header->resizeSection(sections[i], std::max(minimumWidth(), end - given));
        given += m_header->sectionSize(sections[i]);
    }
    m_busy = false;
}

void ColumnAutoWidth::distribute()
{
    // Cleared before the early return, or a pass that finds the feature off would block later
    // calls to schedule().
    m_scheduled = false;
    if (!m_enabled || available() <= 0)
        return;
    scale(visibleInOrder(), available());
}

void ColumnAutoWidth::schedule()
{
    if (!m_enabled || m_scheduled)
        return;
    m_scheduled = true;
    // The flag merges a burst of changes into one pass, run once control is back in the event
    // loop.
    QTimer::singleShot(0, this, &ColumnAutoWidth::distribute);
}

void ColumnAutoWidth::onSectionResized(int logical, int oldSize, int newSize)
{
    if (!m_enabled || m_busy)
        return;
    // Shown, hidden or sized by the program: fit the whole row again.
    if (!m_dragging || oldSize == 0 || newSize == 0) {
        schedule();
        return;
    }
    const QList<int> shown = visibleInOrder();
    const qsizetype at = shown.indexOf(logical);
    const QList<int> right = shown.mid(at + 1);
    if (right.isEmpty()) {
        schedule(); // the last column ends on the edge
        return;
    }
    int left = 0;
    for (qsizetype i = 0; i < at; ++i)
        left += m_header->sectionSize(shown[i]);
    // Keeps the minimum free for each column on the right. With a view of 600, 100 on the left,
    // two columns on the right and a minimum of 24, the dragged column stops at 452.
    const int room = available() - left - minimumWidth() * int(right.size());
    if (newSize > room) {
        m_busy = true;
        m_header->resizeSection(logical, std::max(minimumWidth(), room));
        m_busy = false;
    }
    scale(right, available() - left - m_header->sectionSize(logical));
}

bool ColumnAutoWidth::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_headerViewport) {
        // A header receives its mouse events on its viewport, so the button state is tracked
        // there.
        if (event->type() == QEvent::MouseButtonPress)
            m_dragging = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            m_dragging = false;
    } else if (watched == m_viewport && event->type() == QEvent::Resize) {
        schedule();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vesk::grid
