/*
 * Adds a check box, a filter button and dragging sections out to Qt's horizontal header. The
 * rectangles that place the two controls serve both painting and hit testing, so the two cannot
 * drift apart. A press decides who owns the gesture: a control, the base class, or a section that
 * may be dragged out; the move and release handlers follow that decision through m_ownClick,
 * m_pressed and m_draggingOut. The header only emits signals and leaves the effect of a click or
 * drop to whoever is connected.
 */
#include "GridHeader.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace vesk::grid {

namespace {
constexpr int FilterButtonWidth = 14;
}

GridHeader::GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{}

void GridHeader::setCheckBoxShown(bool on)
{
    m_checkShown = on;
    viewport()->update();
}

void GridHeader::setCheckState(Qt::CheckState state)
{
    if (state == m_checkState)
        return;
    m_checkState = state;
    viewport()->update();
}

void GridHeader::setFilterButtonColumn(int logical)
{
    if (logical == m_filterColumn)
        return;
    m_filterColumn = logical;
    viewport()->update();
}

// Walks the visual positions, since the user may have moved sections. With logical order 2, 0, 1
// and section 2 hidden, the result is 0.
int firstShownSection(const QHeaderView* header)
{
    for (int v = 0; v < header->count(); ++v)
        if (!header->isSectionHidden(header->logicalIndex(v)))
            return header->logicalIndex(v);
    return -1;
}

QRect GridHeader::sectionRect(int logical) const
{
    if (logical < 0 || logical >= count() || isSectionHidden(logical))
        return {};
    // The position already allows for scrolling, so the rectangle compares directly with mouse
    // positions in the viewport.
    return QRect(sectionViewportPosition(logical), 0, sectionSize(logical), viewport()->height());
}

QRect GridHeader::checkBoxRect() const
{
    // Passing -1 yields an empty rectangle, which covers both a check box turned off and a header
    // with no shown section.
    const QRect s = sectionRect(m_checkShown ? firstShownSection(this) : -1);
    if (s.isEmpty())
        return {};
    const int w = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    const int h = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    // Centred vertically: in a header 24 high, a box 14 high starts at 5.
    return QRect(s.x() + 4, s.y() + (s.height() - h) / 2, w, h);
}

QRect GridHeader::filterButtonRect() const
{
    const QRect s = sectionRect(m_filterColumn);
    if (s.isEmpty())
        return {};
    // QRect::right() is the last pixel inside. For a section from 0 to 99 the button covers 84 to
    // 97 and leaves two pixels free, where the section's edge can be grabbed.
    return QRect(s.right() - FilterButtonWidth - 1, s.y() + 2, FilterButtonWidth, s.height() - 4);
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logical) const
{
    const QRect box = logical == firstShownSection(this) ? checkBoxRect() : QRect();
    const QRect filter = logical == m_filterColumn ? filterButtonRect() : QRect();
    if (box.isEmpty() && filter.isEmpty()) {
        QHeaderView::paintSection(painter, rect, logical);
        return;
    }
    // The section's own text keeps clear of the check box and the button.
    QRect text = rect;
    if (!box.isEmpty())
        text.setLeft(box.right() + 2);
    if (!filter.isEmpty())
        text.setRight(filter.left() - 1);
    QStyleOptionHeader bg;
    initStyleOption(&bg);
    bg.rect = rect;
    // The base class is about to paint only the narrowed rectangle; without this the strips under
    // the controls would lack the section's background.
    style()->drawControl(QStyle::CE_HeaderSection, &bg, painter, this);
    // Keeps whatever the base class changes in the painter away from the controls drawn next.
    painter->save();
    QHeaderView::paintSection(painter, text, logical);
    painter->restore();
    if (!box.isEmpty()) {
        QStyleOptionButton o;
        o.initFrom(this);
        o.rect = box;
        o.state |= m_checkState == Qt::Checked            ? QStyle::State_On
                   : m_checkState == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                          : QStyle::State_Off;
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &o, painter, this);
    }
    if (!filter.isEmpty()) {
        QStyleOption o;
        o.initFrom(this);
        o.rect = filter;
        style()->drawPrimitive(QStyle::PE_PanelButtonTool, &o, painter, this);
        o.rect = filter.adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &o, painter, this);
    }
}

void GridHeader::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    // Each press starts a new gesture, so what an earlier one left in these two is dropped.
    m_ownClick = false;
    m_pressed = -1;
    if (e->button() == Qt::LeftButton) {
        if (checkBoxRect().contains(p)) {
            // The control acts on the press. The base class does not see this press, and the flag
            // withholds the matching move and release, so the click neither sorts nor moves a
            // section.
            m_ownClick = true;
            Q_EMIT checkBoxClicked();
            return;
        }
        if (filterButtonRect().contains(p)) {
            m_ownClick = true;
            Q_EMIT filterButtonClicked(m_filterColumn);
            return;
        }
        // -1 beside the sections, which rules out dragging out.
        m_pressed = logicalIndexAt(p);
        m_pressPos = p;
    }
    QHeaderView::mousePressEvent(e);
}

void GridHeader::mouseMoveEvent(QMouseEvent* e)
{
    if (m_ownClick)
        return;
    const QPoint p = e->position().toPoint();
    if (m_draggingOut)
        return;
    // Leaving the header is not enough; the pointer must also have gone the platform's drag
    // distance. With a distance of 10, a press at (50, 12) moved to (52, -1) has gone 2 + 13 = 15
    // and starts the drag.
    if (m_pressed >= 0 && (e->buttons() & Qt::LeftButton) && (p.y() < 0 || p.y() >= height())
        && (p - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // Out of the header: the header's own move of the section ends
        // where it began, without counting as a click (let go off every
        // section), and the section now travels alone.
        QMouseEvent back(QEvent::MouseMove, m_pressPos, e->globalPosition(), Qt::NoButton, e->buttons(),
                         e->modifiers());
        QHeaderView::mouseMoveEvent(&back);
        const QPoint off(m_pressPos.x(), -10000);
        QMouseEvent release(QEvent::MouseButtonRelease, off, e->globalPosition(), Qt::LeftButton, Qt::NoButton,
                            e->modifiers());
        QHeaderView::mouseReleaseEvent(&release);
        m_draggingOut = true;
        setCursor(Qt::DragMoveCursor);
        return;
    }
    QHeaderView::mouseMoveEvent(e);
}

void GridHeader::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_ownClick) {
        m_ownClick = false;
        return;
    }
    // Cleared for both ways out below, while the local copy still names the section for the
    // signal.
    const int pressed = std::exchange(m_pressed, -1);
    if (m_draggingOut) {
        m_draggingOut = false;
        unsetCursor();
        // Sent last, with the drag state and cursor already restored, so a slot finds the header
        // at rest.
        Q_EMIT sectionDropped(pressed, viewport()->mapToGlobal(e->position().toPoint()));
        return;
    }
    QHeaderView::mouseReleaseEvent(e);
}

void GridHeader::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A quick second click on the check box is a second click, not a double one.
    if (e->button() == Qt::LeftButton && checkBoxRect().contains(e->position().toPoint())) {
        // Qt sends a release after the double click as well; the flag makes mouseReleaseEvent
        // swallow it.
        m_ownClick = true;
        Q_EMIT checkBoxClicked();
        return;
    }
    QHeaderView::mouseDoubleClickEvent(e);
}

} // namespace vesk::grid
