#pragma once
// The groups subsystem's registration.

namespace vesk {

// Makes the list of groups, the group sheet (record opener of the key
// idgroupe) and the sheet's workshop pages known.
void RegisterGroups();

} // namespace vesk
