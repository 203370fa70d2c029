/*
 * Reads percent rates from the configuration row and applies them to one amount. The four results
 * come from two factors: one for the author's deductions, one for the employer's contribution.
 */
#include "CalculetteNetBrutRules.h"

#include "platform/core/Failure.h"
#include "platform/db/DataSet.h"

namespace vesk {

NetGrossRates ReadNetGrossRates(const db::DataSet& config)
{
    NetGrossRates r;
    if (!config.isActive() || config.recNo() < 0)
        return r;
    const auto rate = [&](const char* name) {
        const int col = config.fieldIndex(QLatin1String(name));
        // A column missing from the dataset also counts as a zero rate.
        return col < 0 ? 0.0 : config.value(col).toDouble(); // null reads as 0
    };
    r.deccsgi = rate("deccsgi");
    r.decasscsgi = rate("decasscsgi");
    r.deccsgni = rate("deccsgni");
    r.decasscsgni = rate("decasscsgni");
    r.decrds = rate("decrds");
    r.decassrds = rate("decassrds");
    r.decagessa = rate("decagessa");
    r.cotisationagessa = rate("cotisationagessa");
    return r;
}

NetGross ComputeNetGross(double amount, const NetGrossRates& rates)
{
    // A rate applied to a base is a percent of a percent, hence 10000: 5 on a base of 90 takes
    // 0.045 of the gross.
    const double r = rates.deccsgi * rates.decasscsgi / 10000 + rates.deccsgni * rates.decasscsgni / 10000
                     + rates.decrds * rates.decassrds / 10000 + rates.decagessa / 100;
    const double k = 1 + 0.008 - r;
    const double t = rates.cotisationagessa / 100;
    if (k == 0 || 1 + t == 0)
        throw Failure(QStringLiteral("Les taux de la configuration donnent un diviseur nul : "
                                     "le calcul est impossible."));
    NetGross g;
    // With r = 0.108, k is 0.9: an amount of 90 gives a gross of 100 and a net of 81.
    g.gross = amount / k;
    g.net = amount * k;
    g.employerGross = amount / (1 + t);
    g.employerAgessa = g.employerGross * t;
    return g;
}

} // namespace vesk
