#pragma once
// The catalogue-export subsystem's registration.

namespace vesk {

// Makes the export windows known to the main window.
void RegisterCatalogueExport();

} // namespace vesk
