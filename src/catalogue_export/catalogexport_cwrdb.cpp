/*
 * Runs the reference queries and keeps their rows in memory, where the lookups find them without
 * querying again. Open reads territories and country groups. The chains' publishers are read by
 * Open, and again by each PrepareWorks that follows it, every load replacing the one before;
 * chains resolved for the recipient need none. The lookup in the export history stands apart and
 * queries at each call.
 */
#include "catalogexport_cwrdb.h"

#include "platform/db/Connection.h"
#include "platform/db/SqlText.h"

namespace vesk {

CwrDatabaseReference::CwrDatabaseReference(db::Connection& connection, QString workList)
    : m_c(connection), m_workList(std::move(workList))
{}

void CwrDatabaseReference::Open(bool newStyle)
{
    // Starts from empty tables, because AddGroupMember appends without looking for duplicates and
    // a second Open would double the members.
    m_tables = CwrReferenceTables();
    const db::Result t = m_c.exec(QStringLiteral("SELECT tisn, isobsolete FROM territoires WHERE tisn IS NOT NULL"));
    for (int i = 0; i < t.rowCount(); ++i)
        m_tables.AddTerritory(t.value(i, 0).toInt(), t.value(i, 1).toBool());
    const db::Result g =
        m_c.exec(QStringLiteral("SELECT idcountrygroup, tisn, COALESCE(include, true) FROM tisningroups"
                                " WHERE idcountrygroup IS NOT NULL AND tisn IS NOT NULL"
                                " ORDER BY idcountrygroup, tisn, idtisningroups"));
    for (int i = 0; i < g.rowCount(); ++i)
        m_tables.AddGroupMember(g.value(i, 0).toInt(), g.value(i, 1).toInt(), g.value(i, 2).toBool());
    m_opened = true;
    m_newStyle = newStyle;
    if (!newStyle)
        LoadPublishers();
}

void CwrDatabaseReference::PrepareWorks(const QList<int>& keys)
{
    // Before Open the batch is just remembered, and Open loads it; after Open it is loaded here.
    m_batched = true;
    m_keys = keys;
    if (m_opened && !m_newStyle)
        LoadPublishers();
}

void CwrDatabaseReference::LoadPublishers()
{
    // One batch is held at a time, so a lookup for a work of an earlier batch finds nothing.
    m_tables.ClearChainPublishers();
    QString sql = QStringLiteral("SELECT DISTINCT ca2.idoeu, ca2.idad, COALESCE(a2.externalname, a2.nom, ''),"
                                 " NULLIF(TRIM(ca2.lettrage), '')::varchar(10) AS lettrage FROM copyrightad ca2 JOIN ")
                  + db::quoteIdentifier(m_workList)
                  + QStringLiteral(" w ON w.idoeu = ca2.idoeu JOIN ad a2 ON a2.idad = ca2.idad"
                                   " WHERE ca2.role IN ('XE', 'E', 'CE')");
    QVariantList values;
    if (m_batched) {
        sql += QStringLiteral(" AND ca2.idoeu = ANY ($1::integer[])");
        values.append(db::intArrayLiteral(m_keys));
    }
    // Rows are kept in the order they arrive, so this fixes the order in which OriginalPublishers
    // returns a letter's publishers: by idad.
    sql += QStringLiteral(" ORDER BY ca2.idoeu, lettrage, ca2.idad");
    const db::Result p = db::exec(m_c, sql, values);
    for (int i = 0; i < p.rowCount(); ++i)
        if (!p.isNull(i, 3))
            m_tables.AddChainPublisher(p.value(i, 0).toInt(), p.value(i, 1).toInt(), p.text(i, 2), p.text(i, 3));
}

QList<CwrTerritoryLine> CwrDatabaseReference::TerritoriesOfCode(int searchTisn)
{
    return m_tables.TerritoriesOfCode(searchTisn);
}

QList<CwrTerritoryLine> CwrDatabaseReference::CountryGroupMembers(int idcountrygroup)
{
    return m_tables.CountryGroupMembers(idcountrygroup);
}

QList<CwrChainPublisher> CwrDatabaseReference::OriginalPublishers(int idoeu, const QString& lettrage)
{
    return m_tables.OriginalPublishers(idoeu, lettrage);
}

QString ExportHistoryDatabase::HighestNumberAfter(const QString& prefix)
{
    // substr counts from 1: after "CW24", "CW240017" gives "0017". Four digits compare as text as
    // they do as numbers, and max without a match still returns one row, holding NULL.
    const db::Result r = db::exec(m_c,
                                  QStringLiteral("SELECT max(substr(canonicalname, length($1) + 1, 4)) FROM exports"
                                                 " WHERE substr(canonicalname, 1, length($1)) = $1"
                                                 " AND substr(canonicalname, length($1) + 1, 4) ~ '^[0-9]{4}$'"),
                                  {prefix});
    return r.isNull(0, 0) ? QString() : r.text(0, 0);
}

} // namespace vesk
