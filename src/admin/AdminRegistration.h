#pragma once
// The administration subsystem's registration.

namespace vesk {

// Registers the backup window with the main window (single instance) and
// the unattended backup of the first show.
void RegisterAdmin();

} // namespace vesk
