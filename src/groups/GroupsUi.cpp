#include "GroupsUi.h"

#include "platform/core/Failure.h"
#include "shell/Prompter.h"

namespace vesk {

bool RunGuarded(const std::function<void()>& command, bool withErrorPrefix)
{
    if (!withErrorPrefix)
        return ShowFailures(command);
    try {
        command();
        return true;
    } catch (...) {
        ShowMessage(QStringLiteral("Erreur: %1").arg(FailureText()), MessageKind::Error);
        return false;
    }
}

} // namespace vesk
