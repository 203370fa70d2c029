/*
 * Pushes an override cursor only under a QGuiApplication and remembers doing so, so the destructor
 * pops just its own.
 */
#include "WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace vesk {

WaitCursor::WaitCursor()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_shown = true;
}

WaitCursor::~WaitCursor()
{
    if (m_shown)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace vesk
