#include "ReportsRegistration.h"

#include "AnalyseCopiePrivee.h"
#include "AnalyseSacemParGroupes.h"
#include "AnalyseSegmentation.h"
#include "CalculetteNetBrut.h"
#include "CalculetteRepart.h"
#include "DroitsCollectesParCompte.h"
#include "ExtractionsCsdem.h"
#include "ImpressionCatalogues.h"
#include "PrepareOeuFilms.h"
#include "SmallReports.h"

#include "shell/DataModule.h"
#include "shell/FormHost.h"

#include <QCoreApplication>

namespace vesk {

namespace {

template<typename T> void registerOnConnection(const char* name)
{
    RegisterFormClass(QLatin1String(name), [] { return new T(DM->PgConnection1); });
}

// The small SACEM reports, on the program's connection.
void RegisterSmallReports()
{
    registerOnConnection<TFImprimeDRMpurs>("TFImprimeDRMpurs");
    registerOnConnection<TFImprimeCoeffDEPDRM>("TFImprimeCoeffDEPDRM");
    registerOnConnection<TFOeSansSacem>("TFOeSansSacem");
    registerOnConnection<TFListeRepartImport>("TFListeRepartImport");
    registerOnConnection<TFAttributionsProportionnelles>("TFAttributionsProportionnelles");
    registerOnConnection<TFcumulrepart>("TFcumulrepart");
    registerOnConnection<TFImprimeRembAvance>("TFImprimeRembAvance");
    registerOnConnection<TFRecetteOeuPeriode>("TFRecetteOeuPeriode");
    registerOnConnection<TFAnalyseSacemParGroupes>("TFAnalyseSacemParGroupes");
    registerOnConnection<TFImpressionCatalogues>("TFImpressionCatalogues");
    registerOnConnection<TFAnalyseSegmentation>("TFAnalyseSegmentation");
    registerOnConnection<TFAnalyseCopiePrivee>("TFAnalyseCopiePrivee");
    registerOnConnection<TFPrepareOeuFilms>("TFPrepareOeuFilms");
}

} // namespace

void RegisterReports()
{
    RegisterFormClass(QStringLiteral("TFCalcNetBrut"), [] {
        return new TFCalcNetBrut([] {
            // the configuration row as the program holds it
            if (!DM->fCfg.isActive()) {
                DM->fCfg.setSql(QStringLiteral("SELECT * FROM config"));
                DM->fCfg.setUpdateTable(QStringLiteral("config"));
                DM->fCfg.open();
            }
            return ReadNetGrossRates(DM->fCfg);
        });
    });
    RegisterFormClass(QStringLiteral("TFCalcRepart"), [] { return new TFCalcRepart; });
    RegisterSmallReports();
    RegisterFormClass(QStringLiteral("TFDroitsCollectesParCompte"),
                      [] { return new TFDroitsCollectesParCompte(DM->PgConnection1, DM->CurrentFolder); });
    RegisterFormClass(QStringLiteral("TFExtractionsCsdem"), [] {
        const QString program =
            DM->ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/') : DM->ProgramFolder;
        return new TFExtractionsCsdem(DM->PgConnection1, program + QStringLiteral("ExportsCSDEM"));
    });
}

} // namespace vesk
