/*
 * Runs a command and turns a failure into an error box and a false result, putting "Erreur: "
 * before the message when asked.
 */
#include "GroupsUi.h"

#include "platform/core/Failure.h"
#include "shell/FailureMessage.h"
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
        Message m = FailureMessage();
        m.text = QStringLiteral("Erreur: ") + m.text;
        ShowMessage(m);
        return false;
    }
}

} // namespace vesk
