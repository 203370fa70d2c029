#pragma once
// Every subsystem's windows, commands and record openers, registered with
// the shell at once: the program and the window tests start the same way.

namespace vesk {

void RegisterAllSubsystems();

} // namespace vesk
