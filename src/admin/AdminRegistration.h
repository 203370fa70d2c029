#pragma once
// The administration subsystem's registration.

namespace vesk {

// Makes the backup window and command and the configuration window known.
void RegisterAdmin();

} // namespace vesk
