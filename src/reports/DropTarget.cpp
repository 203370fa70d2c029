/*
 * Answers Qt's drag events through two callbacks, one that judges the source and one that acts on
 * it.
 */
#include "DropTarget.h"

#include "shell/Prompter.h"

#include <QDropEvent>

namespace vesk::reports {

bool HandleDropEvent(QEvent* event, const std::function<bool(QObject* source)>& accepts,
                     const std::function<void(QObject* source)>& drop)
{
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // QDragEnterEvent derives from QDragMoveEvent, so this cast fits both types.
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (accepts(e->source()))
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* e = static_cast<QDropEvent*>(event);
        // The source is judged again at the drop itself; a refused drop still counts as handled.
        if (!accepts(e->source())) {
            e->ignore();
            return true;
        }
        e->acceptProposedAction();
        QObject* source = e->source();
        ShowFailures([&drop, source] { drop(source); });
        return true;
    }
    return false;
}

} // namespace vesk::reports
