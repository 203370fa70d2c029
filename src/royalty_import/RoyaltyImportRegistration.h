#pragma once
// The royalty-import subsystem's registration.

namespace vesk {

// Makes the list of imports, the royalty-import wizard, the matching
// windows and the imports of reference codes known.
void RegisterRoyaltyImport();

} // namespace vesk
