/*
 * Tests what the user chose on the wizard's pages and answers with the first message that applies,
 * in the order of the tests, so one problem is shown at a time. The functions keep no state and
 * open no database. The choice tests work on their arguments alone, while the file test also looks
 * at the disk.
 */
#include "CatalogueWizardRules.h"

#include <QFileInfo>

namespace vesk {

namespace ImportCatalogues {
VESK_RESOURCESTRING(ImportCatalogues, Err_MustChooseFilter, "Vous devez choisir un filtre");
VESK_RESOURCESTRING(ImportCatalogues, Err_EmptyFileName, "Vous devez choisir un fichier à importer");
VESK_RESOURCESTRING(ImportCatalogues, Err_UnknownFileName, "Fichier %s introuvable");
VESK_RESOURCESTRING(ImportCatalogues, Err_MustChooseProvider, "Vous devez choisir un fournisseur");
VESK_RESOURCESTRING(ImportCatalogues, Err_UpdateWorksOptionInvalid,
                    "Problème de choix de l'option de mise à jour des oeuvres");
VESK_RESOURCESTRING(ImportCatalogues, Err_UpdateSHOptionInvalid,
                    "Problème de choix de l'option de mise à jour des ayants droit");
VESK_RESOURCESTRING(ImportCatalogues, Err_MustDefineStrategyForTitles,
                    "Vous devez définir une stratégie pour la recherche de correspondance sur le titre");
VESK_RESOURCESTRING(ImportCatalogues, Err_MustDefineStrategyForManualMatch,
                    "Vous devez définir une stratégie pour les correspondances manuelles");
VESK_RESOURCESTRING(ImportCatalogues, Err_WorksStrategyMustSelectCompany, "Vous devez choisir une société");
VESK_RESOURCESTRING(ImportCatalogues, Err_WorksStrategyMustSelectGroup, "Vous devez choisir un groupe");
VESK_RESOURCESTRING(ImportCatalogues, Err_WorksStrategyMustSelectTag, "Vous devez choisir un tag");
} // namespace ImportCatalogues

using namespace ImportCatalogues;

namespace {
// An invalid, null or empty-text value counts as no choice. A key of 0 counts as one, since its
// text is "0".
bool chosen(const QVariant& v)
{
    return v.isValid() && !v.isNull() && !v.toString().isEmpty();
}
} // namespace

QString CheckFileAndFilter(bool filterChosen, const QString& fileName)
{
    if (!filterChosen)
        return Err_MustChooseFilter;
    if (fileName.isEmpty())
        return Err_EmptyFileName;
    // A folder fails this test just as a missing path does, and gets the same "introuvable"
    // message.
    if (!QFileInfo(fileName).isFile())
        return Err_UnknownFileName.format({fileName});
    return {};
}

QString CheckValidationOptions(const QVariant& provider)
{
    return chosen(provider) ? QString() : Err_MustChooseProvider.text();
}

QString CheckMatchingOptions(int updateWorks, int updateHolders, const WorkMatchOptions& options)
{
    if (updateWorks < 0)
        return Err_UpdateWorksOptionInvalid;
    if (updateHolders < 0)
        return Err_UpdateSHOptionInvalid;
    if (options.titleStrategy < 0)
        return Err_MustDefineStrategyForTitles;
    // With tsNoTitleMatch the manual option has no use, so a manualMatch of -1 then passes.
    if (options.titleStrategy != tsNoTitleMatch && options.manualMatch < 0)
        return Err_MustDefineStrategyForManualMatch;
    // A missing company, group or tag blocks the page only under the strategy that searches by it.
    if (options.titleStrategy == tsCompanyWorks && !chosen(options.company))
        return Err_WorksStrategyMustSelectCompany;
    if (options.titleStrategy == tsGroupWorks && !chosen(options.group))
        return Err_WorksStrategyMustSelectGroup;
    if (options.titleStrategy == tsTaggedWorks && !chosen(options.tag))
        return Err_WorksStrategyMustSelectTag;
    return {};
}

QString DroppedFileName(const QStringList& paths)
{
    // Further paths are ignored. An empty list gives an empty name, which CheckFileAndFilter
    // answers with Err_EmptyFileName.
    return paths.isEmpty() ? QString() : paths.first().left(254);
}

} // namespace vesk
