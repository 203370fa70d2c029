/*
 * Registers, by class name, a factory for each of the two export windows; DM->PgConnection1 is
 * read when a factory runs, not at registration.
 */
#include "CatalogueExportRegistration.h"

#include "ExportCatalogueV2.h"
#include "ExportCatalogueV3.h"

#include "shell/DataModule.h"
#include "shell/FormHost.h"

namespace vesk {

void RegisterCatalogueExport()
{
    RegisterFormClass(QStringLiteral("TFExportCatalogueV3"), [] { return new TFExportCatalogueV3(DM->PgConnection1); });
    RegisterFormClass(QStringLiteral("TFExportCatalogueV2"), [] { return new TFExportCatalogueV2(DM->PgConnection1); });
}

} // namespace vesk
