#include "FormPlacement.h"

#include <algorithm>

namespace vesk {

namespace {

QSize boundedTo(const QSize& size, const QSize& area)
{
    const QSize minimum = MinimumChildSize.boundedTo(area);
    return size.expandedTo(minimum).boundedTo(area);
}

// The rectangle moved into the area, left and top edges first visible.
QRect inside(QRect r, const QRect& area)
{
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    return r;
}

} // namespace

QRect PlaceInWorkArea(const std::optional<QRect>& saved, const QSize& wanted, const QRect& area, int cascade)
{
    if (area.isEmpty())
        return saved && saved->isValid() ? *saved : QRect(area.topLeft(), wanted.isValid() ? wanted : DefaultChildSize);
    if (saved && saved->isValid() && !saved->isEmpty())
        return inside(QRect(saved->topLeft(), boundedTo(saved->size(), area.size())), area);

    QSize size = wanted.isValid() ? wanted : QSize(0, 0);
    // a window asking for less than the useful size gets the default one
    if (size.width() < MinimumChildSize.width() || size.height() < MinimumChildSize.height())
        size = size.expandedTo(DefaultChildSize);
    size = boundedTo(size, area.size());

    // cascade while the window still fits, then start again at the top left
    const int roomX = area.width() - size.width(), roomY = area.height() - size.height();
    const int steps = std::max(1, std::min(roomX, roomY) / CascadeStep + 1);
    const int step = (cascade < 0 ? 0 : cascade) % steps;
    return inside(QRect(area.topLeft() + QPoint(step * CascadeStep, step * CascadeStep), size), area);
}

QString FormPlacementKey(const QString& prefix, const QString& formName)
{
    return prefix + u'\\' + formName;
}

} // namespace vesk
