/*
 * Calls the registration functions of the ten subsystems one after the other. The program and the
 * window tests run this before they construct TFMain. A new subsystem needs its header included
 * and its call added here.
 */
#include "Registration.h"

#include "admin/AdminRegistration.h"
#include "catalogue_export/CatalogueExportRegistration.h"
#include "catalogue_import/CatalogueImportRegistration.h"
#include "groups/GroupsRegistration.h"
#include "importer/ImporterRegistration.h"
#include "lists/ListsRegistration.h"
#include "records/RecordsRegistration.h"
#include "reports/ReportsRegistration.h"
#include "royalty_import/RoyaltyImportRegistration.h"
#include "statements/StatementsRegistration.h"

namespace vesk {

void RegisterAllSubsystems()
{
    RegisterAdmin();
    RegisterImporter();
    RegisterCatalogueImport();
    RegisterLists();
    RegisterRecords();
    RegisterGroups();
    RegisterRoyaltyImport();
    RegisterStatements();
    RegisterReports();
    RegisterCatalogueExport();
}

} // namespace vesk
