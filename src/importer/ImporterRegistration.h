#pragma once
// The importer subsystem's registration.

namespace vesk {

// Registers the bulk-import command that the main window's "Bulk import"
// button runs: the bulk importer's window, on the main window's three
// callbacks.
void RegisterImporter();

} // namespace vesk
