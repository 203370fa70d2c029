#include "ReportsRegistration.h"

#include "CalculDeRentabilite.h"
#include "CalculetteNetBrut.h"
#include "CalculetteRepart.h"
#include "HitParade.h"
#include "HitParadeGroupes.h"

#include "shell/DataModule.h"
#include "shell/FormHost.h"

namespace vesk {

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
    RegisterFormClass(QStringLiteral("TFCalculDeRentabilite"),
                      [] { return new TFCalculDeRentabilite(DM->PgConnection1); });
    RegisterFormClass(QStringLiteral("TFRentabiliteOeuvres"),
                      [] { return new TFRentabiliteOeuvres(DM->PgConnection1); });
    RegisterFormClass(QStringLiteral("TFHitParade"),
                      [] { return new TFHitParade(DM->PgConnection1, &DM->qListeGroupesOeuvres, DM->ProgramFolder); });
    RegisterFormClass(QStringLiteral("TFHitParadeGroupes"), [] { return new TFHitParadeGroupes(DM->PgConnection1); });
}

} // namespace vesk
