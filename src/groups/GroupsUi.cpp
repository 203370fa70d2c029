#include "GroupsUi.h"

#include "GroupSheet.h"

#include "platform/db/Error.h"
#include "shell/Prompter.h"
#include "shell/Ravav32.h"

#include <QApplication>

namespace vesk {

QString GroupsFailureText(const std::exception& e)
{
    if (const auto* d = dynamic_cast<const db::Error*>(&e))
        return d->message();
    if (const auto* g = dynamic_cast<const GroupFailure*>(&e))
        return g->message();
    if (const auto* a = dynamic_cast<const AssertionFailed*>(&e))
        return a->message();
    return QString::fromUtf8(e.what());
}

bool RunGuarded(const std::function<void()>& command, bool withErrorPrefix)
{
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        const QString text = GroupsFailureText(e);
        ShowMessage(withErrorPrefix ? QStringLiteral("Erreur: %1").arg(text) : text, MessageKind::Error);
        return false;
    }
}

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

} // namespace vesk
