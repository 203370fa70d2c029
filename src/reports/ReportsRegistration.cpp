/*
 * Links the names under which the analyses are asked for to the code that makes their windows.
 * RegisterReports stores a factory for each name, and nothing is built until one of them is
 * called. The factories read DM at that moment, so the connection, folders and shared queries are
 * those in force when a window is made. The check of a disc group is registered as a command
 * instead, because it takes arguments and starts its own work.
 */
#include "ReportsRegistration.h"

#include "AnalyseCopiePrivee.h"
#include "AnalyseSacemParGroupes.h"
#include "AnalyseSegmentation.h"
#include "CalculDeRentabilite.h"
#include "CalculetteNetBrut.h"
#include "CalculetteRepart.h"
#include "DroitsCollectesParCompte.h"
#include "ExtractionsCsdem.h"
#include "HitParade.h"
#include "HitParadeGroupes.h"
#include "ImpressionCatalogues.h"
#include "ImprimeExploitationsListe.h"
#include "ListeDis.h"
#include "ListeExploitFilms.h"
#include "ListeFilms.h"
#include "ListeGroupesDisques.h"
#include "PrepareOeuFilms.h"
#include "SmallReports.h"
#include "VerifGroupeDisques.h"

#include "shell/DataModule.h"
#include "shell/FormHost.h"

#include <QCoreApplication>

namespace vesk {

namespace {

// Suits a window whose constructor can be called with the connection alone. Windows needing more,
// such as a folder or a shared query, have their own factory in RegisterReports.
template<typename T> void registerOnConnection(const char* name)
{
    // The lambda captures nothing and looks DM up when it is called, so registering doesn't touch
    // the connection.
    RegisterFormClass(QLatin1String(name), [] { return new T(DM->PgConnection1); });
}

// The small SACEM reports, on the program's connection.
void RegisterSmallReports()
{
    // Some of these windows show their report from their constructor, so their factory returns
    // only once the preview is done with. The names are repeated as the text keys in
    // SmallReports.cpp; keep the two in step when renaming one.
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
    // The calculator gets a function rather than the rates themselves, so the configuration is
    // read when the window asks for it and not when the factory is registered.
    RegisterFormClass(QStringLiteral("TFCalcNetBrut"), [] {
        return new TFCalcNetBrut([] {
            // the configuration row as the program holds it
            if (!DM->fCfg.isActive()) {
                // Runs only while the shared data set is closed. It is then left open in DM, so a
                // later call reads the rates from the row already held. The update table names
                // where changes to that row are written.
                DM->fCfg.setSql(QStringLiteral("SELECT * FROM config"));
                DM->fCfg.setUpdateTable(QStringLiteral("config"));
                DM->fCfg.open();
            }
            return ReadNetGrossRates(DM->fCfg);
        });
    });
    RegisterFormClass(QStringLiteral("TFCalcRepart"), [] { return new TFCalcRepart; });
    RegisterFormClass(QStringLiteral("TFCalculDeRentabilite"),
                      [] { return new TFCalculDeRentabilite(DM->PgConnection1); });
    RegisterFormClass(QStringLiteral("TFRentabiliteOeuvres"),
                      [] { return new TFRentabiliteOeuvres(DM->PgConnection1); });
    // Takes the address of DM's own list of groups, not a copy: the window and the rest of the
    // program work on the same query object.
    RegisterFormClass(QStringLiteral("TFHitParade"),
                      [] { return new TFHitParade(DM->PgConnection1, &DM->qListeGroupesOeuvres, DM->ProgramFolder); });
    RegisterFormClass(QStringLiteral("TFHitParadeGroupes"), [] { return new TFHitParadeGroupes(DM->PgConnection1); });
    RegisterFormClass(QStringLiteral("TFListeDis"), [] { return new TFListeDis(DM->PgConnection1); });
    RegisterFormClass(QStringLiteral("TFListeGroupesDisques"),
                      [] { return new TFListeGroupesDisques(DM->PgConnection1); });
    RegisterFormClass(QStringLiteral("TFListeFilms"), [] { return new TFListeFilms(DM->PgConnection1); });
    RegisterFormClass(QStringLiteral("TFListeExploitFilms"), [] { return new TFListeExploitFilms(DM->PgConnection1); });
    RegisterFormClass(QStringLiteral("TFImprimeExploitationsFilms_Liste"),
                      [] { return new TFImprimeExploitationsFilms_Liste(DM->PgConnection1); });
    RegisterFormClass(QStringLiteral("TFImprimeExploitationsPubs_Liste"),
                      [] { return new TFImprimeExploitationsPubs_Liste(DM->PgConnection1); });
    // The check of a disc group, a new window at each run: group, first and
    // last distribution.
    RegisterCommand(QStringLiteral("TFVerifGroupeDisques"), [](QWidget*, const QVariantList& args) {
        // The window is handed to the host before Demarre, so it already has its place when the
        // check starts. An argument left out reads as 0, because QVariantList::value gives an
        // invalid variant past the end: a call with 12 alone runs Demarre(12, 0, 0).
        auto* w = new TFVerifGroupeDisques(DM->PgConnection1);
        FormHost::current().addForm(w);
        w->Demarre(args.value(0).toInt(), args.value(1).toInt(), args.value(2).toInt());
    });
    RegisterSmallReports();
    RegisterFormClass(QStringLiteral("TFDroitsCollectesParCompte"),
                      [] { return new TFDroitsCollectesParCompte(DM->PgConnection1, DM->CurrentFolder); });
    RegisterFormClass(QStringLiteral("TFExtractionsCsdem"), [] {
        // ProgramFolder must end with a slash, since the subfolder's name is appended directly.
        // The fallback adds its own: a program in /opt/app gives /opt/app/ExportsCSDEM.
        const QString program =
            DM->ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/') : DM->ProgramFolder;
        return new TFExtractionsCsdem(DM->PgConnection1, program + QStringLiteral("ExportsCSDEM"));
    });
}

} // namespace vesk
