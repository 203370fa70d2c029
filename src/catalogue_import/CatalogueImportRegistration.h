#pragma once
// The catalogue-import subsystem's registration.

namespace vesk {

// Makes the catalogue-import wizard, the import of general contracts and
// their list known to the main window.
void RegisterCatalogueImport();

} // namespace vesk
