/*
 * Holds the SQL of the contracts list and the functions that run its changes on the connection
 * they are given. The copy works in two stages: the contract row goes first, because its new key
 * is what the copied detail rows must point to. New rows are built from whole records, so the
 * statements name only the columns that change.
 */
#include "ContractListRules.h"

#include "platform/db/Query.h"
#include "platform/db/SqlText.h"

#include <QStringList>

namespace vesk {

namespace ContractListSql {
// The two subqueries run only for types 4 and 5; other types get NULL in both columns. LIMIT 1
// keeps each one a legal single value when several parties match, and COALESCE counts a party
// whose isassignor is NULL as a non-assignor.
const char* const List =
    "SELECT c.idcontrat,c.libelle,c.codezp, c.idsociete, c.nivdec, c.etage, c.idtypecontrat"
    ",CASE WHEN c.idtypecontrat IN (4,5) THEN (SELECT idad FROM ctract ca WHERE c.idcontrat=ca.idcontrat AND "
    "isassignor LIMIT 1) ELSE NULL END AS idadcedant"
    ",CASE WHEN c.idtypecontrat IN (4,5) THEN (SELECT idad FROM ctract ca WHERE c.idcontrat=ca.idcontrat AND NOT "
    "COALESCE(isassignor,FALSE) LIMIT 1) ELSE NULL END AS idadcess"
    ",c.idcountrygroup"
    ",c.isactive"
    " FROM contrats c"
    " ORDER BY c.libelle";
} // namespace ContractListSql

void DeleteContract(db::Connection& c, int idcontrat)
{
    // The outer DELETE takes its key from what the inner one returned, so an unknown id removes no
    // party either. PostgreSQL runs the inner DELETE even when the contract has no party to match.
    db::Query q(c, QStringLiteral("with del AS (  DELETE FROM contrats WHERE idcontrat=:id   RETURNING idcontrat ) "
                                  "DELETE FROM ctract c USING del d WHERE d.idcontrat=c.idcontrat "));
    q.setParam(u"id", idcontrat);
    q.exec();
}

int DuplicateContract(db::Connection& c, int idcontrat, const QString& copyText)
{
    // Each #= overwrites one field of the row and leaves the others as read, so a column added to
    // contrats is copied without a change here.
    db::Query copy(c, QStringLiteral("INSERT INTO contrats SELECT (ctr).* FROM (   SELECT c #= hstore('idcontrat', "
                                     "nextval(pg_get_serial_sequence('contrats','idcontrat'))::TEXT)            #= "
                                     "hstore('libelle', libelle || ' '||:copy)"
                                     "            #= hstore('created', CURRENT_TIMESTAMP::TEXT)            #= "
                                     "hstore('creator', SESSION_USER)   AS ctr   "
                                     "FROM contrats c   WHERE idcontrat=:idcontrat ) sub RETURNING idcontrat "));
    copy.setParam(u"idcontrat", idcontrat);
    copy.setParam(u"copy", copyText);
    copy.open();
    if (copy.isEmpty())
        return -1;
    const int created = copy.value(0).toInt();
    // %2 and %3 appear more than once and are filled everywhere: the second pair reads ctract and
    // draws idctract from its sequence. CtrAct is unquoted, so PostgreSQL folds it to ctract.
    const QString details = QStringLiteral(
        "INSERT INTO %1 SELECT (roy).* FROM (   SELECT r #= hstore('%3', "
        "nextval(pg_get_serial_sequence('%2','%3'))::TEXT)"
        "            #= hstore('idcontrat', :newcontrat::TEXT)            #= hstore('created', CURRENT_TIMESTAMP::TEXT)"
        "            #= hstore('creator', SESSION_USER)   AS roy   FROM %2 r   WHERE idcontrat=:idcontrat ) sub ");
    for (const auto& [table, lower, key] :
         {std::tuple{"royaltiesad", "royaltiesad", "idroyalty"}, std::tuple{"CtrAct", "ctract", "idctract"}}) {
        db::Query q(c, details.arg(QLatin1String(table), QLatin1String(lower), QLatin1String(key)));
        q.setParam(u"newcontrat", created);
        q.setParam(u"idcontrat", idcontrat);
        q.exec();
    }
    return created;
}

void MarkContractsActive(db::Connection& c, const QList<int>& ids, bool active)
{
    // The keys travel as one array parameter, whatever their number; = ANY over an empty array
    // matches no row.
    db::Query q(c, active ? QStringLiteral("UPDATE contrats SET isactive=TRUE WHERE idcontrat = ANY (:idctr::INT[])")
                          : QStringLiteral("UPDATE contrats SET isactive=FALSE WHERE idcontrat = ANY (:idctr::INT[])"));
    q.setParam(u"idctr", db::intArrayLiteral(ids));
    q.exec();
}

} // namespace vesk
