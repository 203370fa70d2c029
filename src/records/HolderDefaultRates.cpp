/*
 * Copies a holder's default royalty rates into the rate row being edited, going by column name, so
 * that one list of columns serves data sets of differing shape.
 */
#include "HolderDefaultRates.h"

#include "platform/db/Query.h"

namespace vesk {

const QStringList RoyaltyRateColumns = {"qpdep",        "qpdrm",      "qpphono",        "qpdivers",     "qpetranger",
                                        "qppartitions", "qprecueils", "qplicences",     "qpetdep",      "qpetdrm",
                                        "qpetphono",    "qpetdivers", "qpetpartitions", "qpetrecueils", "qpetlicences",
                                        "qpautre1",     "qpautre2",   "qpautre3",       "qpautre4",     "qpautre5"};

// Built from the list above it, which must stay first: constants of one source file are
// initialised from top to bottom.
const QStringList HolderDefaultRateColumns = RoyaltyRateColumns + QStringList{"qpmaster", "qpvoisins"};

bool ApplyHolderDefaultRates(db::Connection& c, const QVariant& idad, db::DataSet& rates)
{
    // A row whose holder was cleared has no defaults to look up.
    if (!idad.isValid() || idad.isNull())
        return false;
    db::Query q(
        c,
        QStringLiteral(
            "SELECT * FROM royaltiesad WHERE idoeu IS NULL AND idcontrat IS NULL AND idad=:idad ORDER BY idroyalty"));
    q.setParam(u"idad", idad);
    q.open();
    if (q.isEmpty())
        return false;
    q.first();
    if (!rates.isEditing())
        rates.edit();
    if (!q.isNull(u"idad"))
        rates.setValue(u"idad", q.value(u"idad"));
    // A data set that lacks one of the columns, such as qpmaster, skips it and still takes the
    // others.
    for (const QString& col : HolderDefaultRateColumns)
        if (rates.fieldIndex(col) >= 0)
            rates.setValue(col, q.value(col));
    return true;
}

} // namespace vesk
