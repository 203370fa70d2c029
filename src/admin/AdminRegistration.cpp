/*
 * Makes the administration windows known to the program. The registrations run in turn, and the
 * configuration window is registered through a factory that fills a ConfigurationServices with
 * callbacks and pointers into the shared DM module. That keeps the window itself from reaching
 * into DM: it gets data sets to edit and functions to call after a change.
 */
#include "AdminRegistration.h"

#include "Backup.h"
#include "CheckRI.h"
#include "Configuration.h"
#include "PgSQLquery.h"
#include "Restore.h"
#include "zelQueryEditor.h"

#include "shell/DataModule.h"
#include "shell/FormHost.h"

namespace vesk {

void RegisterAdmin()
{
    RegisterBackup();
    RegisterRestore();
    RegisterCheckRI();
    RegisterRequeteSQL();
    RegisterZelQueryEditor();
    RegisterFormClass(QStringLiteral("TFConfiguration"), [] {
        ConfigurationServices services;
        // These refreshes skip a data set that is not open, here and in the similar callbacks
        // below.
        services.periodsChanged = [] {
            if (DM->qPeriodes.isActive())
                DM->qPeriodes.refresh();
        };
        services.companiesChanged = [] {
            if (DM->qSocietes.isActive())
                DM->qSocietes.refresh();
        };
        services.groupsChanged = [] { DM->RefreshViewListeGroupesOeuvres(); };
        // The pointers lead to data sets owned by DM, which therefore has to outlive the window.
        services.thirdParties = &DM->qThirdParty;
        services.societies = &DM->qSPRD;
        services.countryGroups = &DM->qCountryGroups;
        services.countryGroupsChanged = [] {
            if (DM->qCountryGroups.isActive())
                DM->qCountryGroups.refresh();
        };
        services.findRubriques = [] { DM->FindRubriques(); };
        services.filters = &DM->vtFiltres;
        services.refreshFilters = [] { DM->RefreshRightsFiltersList(); };
        services.createDynamicGroup = [](const QString& name, int groupType, const QString& condition) {
            // The identifier is only needed for the call; the page receives the returned value
            // alone.
            int id = 0;
            return DM->CreerGroupeDynamique(name, groupType, condition, id);
        };
        // The configuration row the parameter pages edit, open for the whole program.
        if (!DM->fCfg.isActive()) {
            DM->fCfg.setSql(QStringLiteral("SELECT * FROM config"));
            DM->fCfg.setUpdateTable(QStringLiteral("config"));
            DM->fCfg.open();
        }
        services.config = &DM->fCfg;
        // Opened on the first use and left open for later windows.
        if (!DM->qTranslations.isActive())
            DM->qTranslations.open();
        services.translations = &DM->qTranslations;
        services.companies = &DM->qSocietes;
        services.clientsChanged = [] {
            if (DM->qClients.isActive())
                DM->qClients.refresh();
        };
        services.lists = &DM->qLists;
        services.loadUserStyles = [] { DM->LoadUserStyles(); };
        services.workstationId = DM->WorkstationId;
        return new TFConfiguration(DM->PgConnection1, std::move(services));
    });
}

} // namespace vesk
