#pragma once
// The lists subsystem's registration: its list windows, known to the main
// window by their class names.

namespace vesk {

// Registers the lists of works, royalty lines, exports, rights holders,
// contracts, and quotes and invoices.
void RegisterLists();

} // namespace vesk
