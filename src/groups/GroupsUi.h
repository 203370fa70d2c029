#pragma once
// Running a command of the groups windows so that its failure reaches the
// user as an error box and the window goes on.

#include "shell/WaitCursor.h"

#include <functional>

namespace vesk {

// Runs the command; a failure is shown ("Erreur: %s" when asked) and
// false returned.
bool RunGuarded(const std::function<void()>& command, bool withErrorPrefix = false);

} // namespace vesk
