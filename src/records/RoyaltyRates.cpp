/*
 * Adds up rate rows held in memory for the footers, and copies rate rows inside the server. The
 * totals give an empty QVariant, not 0, when no row has a rate, and RateTotalColourOf shows that
 * as ordinary. Both copies treat a whole row as one record, overwrite a few columns with hstore
 * and expand the record again, so the other columns follow without being named. Each write commits
 * as its last database step, so an exception before that undoes it.
 */
#include "RoyaltyRates.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <cmath>

namespace vesk {

namespace frameFicheOeuvreRoyalties {
VESK_RESOURCESTRING(frameFicheOeuvreRoyalties, Msg_SaveRoyaltiesChanges,
                    "Enregistrer les modifications apportées aux royalties ?");
VESK_RESOURCESTRING(frameFicheOeuvreRoyalties, Msg_RoyaltiesFromContracts,
                    "ATTENTION : les données affichées sont celles des contrats liés à l'œuvre via les groupes");
} // namespace frameFicheOeuvreRoyalties

RateTotalColour RateTotalColourOf(const QVariant& total)
{
    if (!total.isValid() || total.isNull())
        return RateTotalColour::Ordinary;
    // For example 99.5 leaves a gap of 0.5 and is orange, 101 leaves exactly 1 and is still
    // orange, 98.5 leaves 1.5 and is red.
    const double gap = std::abs(total.toDouble() - 100.0);
    if (gap > 1.0)
        return RateTotalColour::Red;
    if (gap > 0.0)
        return RateTotalColour::Orange;
    return RateTotalColour::Ordinary;
}

namespace {
template<typename F> void eachRow(const db::DataSet& rates, F f)
{
    for (int r = 0; r < rates.rowCount(); ++r)
        f(r);
}
} // namespace

QVariant RateTotal(const db::DataSet& rates, const QString& rateColumn)
{
    const int col = rates.fieldIndex(rateColumn);
    // An unknown column gives the same empty result as a column without values.
    if (col < 0)
        return {};
    double sum = 0;
    bool any = false;
    eachRow(rates, [&](int r) {
        const QVariant v = rates.valueAt(r, col);
        if (!v.isNull()) {
            sum += v.toDouble();
            any = true;
        }
    });
    return any ? QVariant(sum) : QVariant();
}

QVariant WeightedRateTotal(const db::DataSet& rates, const QString& rateColumn)
{
    // Rates of 50 and 50 on bases of 80 and 20 give 40 + 10 = 50.
    const int col = rates.fieldIndex(rateColumn), base = rates.fieldIndex(u"baseredevance");
    if (col < 0 || base < 0)
        return {};
    double sum = 0;
    bool any = false;
    eachRow(rates, [&](int r) {
        const QVariant v = rates.valueAt(r, col), b = rates.valueAt(r, base);
        if (v.isNull())
            return;
        // Set before the base is looked at: a rate without a base adds nothing, yet the total
        // becomes 0 instead of empty.
        any = true;
        if (!b.isNull())
            sum += v.toDouble() * b.toDouble() / 100.0;
    });
    return any ? QVariant(sum) : QVariant();
}

QString WorkRatesSql()
{
    return QStringLiteral("select rad.* FROM royaltiesAD rad WHERE idoeu=:idoeu");
}

QString ContractRatesSql()
{
    // calcetage finds the highest etage among the contracts reached through the work's groups, and
    // the outer query keeps the contracts at that level: with levels 1, 2 and 2, the rates of both
    // contracts at 2 are returned. A contract whose etage is null never matches.
    return QStringLiteral(
        "WITH calcetage AS ( SELECT MAX(etage) AS maxetage FROM contrats ct JOIN groupes g USING(idcontrat) "
        "JOIN oegroupes og USING(idgroupe) WHERE og.idoeu=:idoeu ) SELECT ct.libelle AS nomcontrat, ra.* "
        "FROM royaltiesad ra join groupes g USING(idcontrat) join oegroupes og USING(idgroupe) "
        "JOIN contrats ct USING(idcontrat) JOIN calcetage ON TRUE WHERE og.idoeu=:idoeu AND ct.etage=maxetage");
}

int CopyRatesFromContracts(db::Connection& connection, int idoeu)
{
    db::TransactionGuard tx(connection);
    // Setting idoeu and clearing idcontrat turns a contract's row into one of the work's own.
    // hstore holds text, hence the casts. The record is built in the subquery so that nextval runs
    // once per row, before the record is expanded into columns. Rows the work already has are
    // neither removed nor compared, so a second call adds the copies again.
    db::Query q(connection,
                QStringLiteral("INSERT INTO royaltiesad SELECT (roy1).* FROM ( SELECT ra #= hstore('idroyalty', "
                               "nextval(pg_get_serial_sequence('royaltiesad','idroyalty'))::TEXT) #= hstore('idoeu', "
                               ":idoeu :: TEXT) #= hstore('created', CURRENT_TIMESTAMP::TEXT) #= hstore('creator', "
                               "SESSION_USER::TEXT) #= hstore('idcontrat', NULL) AS roy1 FROM royaltiesad ra "
                               "JOIN groupes g USING(idcontrat) JOIN oegroupes og USING(idgroupe) "
                               "WHERE og.idoeu = :idoeu :: INTEGER ) sub"));
    q.setParam(u"idoeu", idoeu);
    const qint64 n = q.exec();
    tx.commit();
    return int(n);
}

int DuplicateRateRow(db::Connection& connection, int idroyalty)
{
    db::TransactionGuard tx(connection);
    // Unlike the copy from contracts, created and creator keep the values of the source row.
    db::Query q(connection,
                QStringLiteral("INSERT INTO royaltiesad SELECT (roy1).* FROM ( SELECT ra #= hstore('idroyalty', "
                               "nextval(pg_get_serial_sequence('royaltiesad','idroyalty'))::TEXT) AS roy1 "
                               "FROM royaltiesad ra WHERE ra.idroyalty = :idroy :: INTEGER ) sub RETURNING idroyalty"));
    q.setParam(u"idroy", idroyalty);
    q.open();
    // RETURNING gives no row when the source row is gone; the throw leaves before the commit.
    if (q.isEmpty())
        throw db::Error::client(db::ClientCode::InvalidState,
                                QStringLiteral("La ligne de royalties %1 n'existe plus").arg(idroyalty));
    const int id = q.value(0).toInt();
    tx.commit();
    return id;
}

} // namespace vesk
