#pragma once
// Small helpers of the groups windows: running a command so that its
// failure reaches the user as an error box and the window goes on, and
// the hourglass of a long command.

#include <QString>

#include <exception>
#include <functional>

namespace vesk {

// The text a failure shows the user: the server's message for a database
// failure, the rule's for a refusal, the exception's otherwise.
QString GroupsFailureText(const std::exception& e);
// Runs the command; a failure is shown ("Erreur: %s" when asked) and
// false returned.
bool RunGuarded(const std::function<void()>& command, bool withErrorPrefix = false);

// The hourglass while it lives.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace vesk
