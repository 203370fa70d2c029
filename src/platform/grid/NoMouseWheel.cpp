/*
 * Cancels wheel events on chosen widgets through one event filter shared by the program, installed
 * on the widget and on the descendants it has at that moment.
 */
#include "NoMouseWheel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace vesk::grid {

NoMouseWheel* NoMouseWheel::instance()
{
    // Parented to the application object, which must exist before the first call to own the
    // filter.
    static NoMouseWheel* filter = new NoMouseWheel(QCoreApplication::instance());
    return filter;
}

bool NoMouseWheel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        event->accept(); // taken: the parent must not scroll either
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ignoreMouseWheel(QWidget* widget)
{
    if (!widget)
        return;
    widget->installEventFilter(NoMouseWheel::instance());
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(NoMouseWheel::instance());
}

} // namespace vesk::grid
