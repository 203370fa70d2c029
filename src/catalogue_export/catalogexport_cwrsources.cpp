/*
 * Holds reference rows in hash tables keyed by territory code, country group and work, and answers
 * the CWR lookups from them. The Add methods fill the tables; the lookups return lists of their
 * own, in the order the writer needs, and an unknown key gives an empty list. The last functions
 * number the files: one finds the highest number among earlier names as text, the other turns such
 * a text into the next number.
 */
#include "catalogexport_cwrsources.h"

#include "lib_catalogexports.h"

#include <algorithm>

namespace vesk {

void CwrReferenceTables::AddTerritory(int tisn, bool obsolete)
{
    // A later row for the same code replaces the earlier one. An obsolete code reads as false,
    // just as an unknown one does in TerritoriesOfCode.
    m_currentTerritories.insert(tisn, !obsolete);
}

void CwrReferenceTables::AddGroupMember(int idcountrygroup, int tisn, bool include)
{
    m_groups[idcountrygroup].append({include, tisn});
}

void CwrReferenceTables::AddChainPublisher(int idoeu, int publisherIdad, const QString& publisherName,
                                           const QString& lettrage)
{
    QList<CwrChainPublisher>& rows = m_publishers[idoeu];
    const CwrChainPublisher row{idoeu, publisherIdad, publisherName, lettrage.trimmed()};
    // The rows are distinct, as the query's DISTINCT makes them.
    for (const CwrChainPublisher& r : rows)
        if (r.publisher_idad == row.publisher_idad && r.publisher_name == row.publisher_name
            && r.lettrage == row.lettrage)
            return;
    rows.append(row);
}

void CwrReferenceTables::Open(bool)
{}

QList<CwrTerritoryLine> CwrReferenceTables::TerritoriesOfCode(int searchTisn)
{
    QList<CwrTerritoryLine> out;
    if (m_currentTerritories.value(searchTisn, false))
        out.append({true, searchTisn});
    const QList<CwrTerritoryLine> members = m_groups.value(searchTisn);
    for (const CwrTerritoryLine& m : members)
        if (m.include)
            out.append(m);
    for (const CwrTerritoryLine& m : members)
        if (!m.include)
            out.append(m);
    return out;
}

QList<CwrTerritoryLine> CwrReferenceTables::CountryGroupMembers(int idcountrygroup)
{
    // A copy, so sorting leaves the stored insertion order that TerritoriesOfCode relies on. Ranks
    // run from 0 to 3: code 2100 included is 0 and excluded 1, code 250 included is 2 and excluded
    // 3.
    QList<CwrTerritoryLine> members = m_groups.value(idcountrygroup);
    // Areas before countries, inclusions before exclusions; by code within.
    const auto rank = [](const CwrTerritoryLine& t) { return (t.tisn >= 2000 ? 0 : 2) + (t.include ? 0 : 1); };
    std::stable_sort(members.begin(), members.end(), [&](const CwrTerritoryLine& a, const CwrTerritoryLine& b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : a.tisn < b.tisn;
    });
    return members;
}

QList<CwrChainPublisher> CwrReferenceTables::OriginalPublishers(int idoeu, const QString& lettrage)
{
    QList<CwrChainPublisher> out;
    const QString wanted = lettrage.trimmed();
    if (wanted.isEmpty())
        return out;
    for (const CwrChainPublisher& r : m_publishers.value(idoeu))
        if (r.lettrage == wanted)
            out.append(r);
    return out;
}

QString ExportNameList::HighestNumberAfter(const QString& prefix)
{
    QString highest;
    for (const QString& name : m_names) {
        if (!name.startsWith(prefix))
            continue;
        // A name that ends too soon yields fewer than four characters and is passed over.
        const QString digits = name.mid(prefix.size(), 4);
        if (digits.size() != 4
            || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            continue;
        // With equal lengths, text order is number order: "0102" is above "0099".
        if (highest.isNull() || digits > highest)
            highest = digits;
    }
    return highest;
}

int NextFileNumber(const QString& highest)
{
    if (highest.isNull())
        return 1;
    bool ok = false;
    const int n = highest.toInt(&ok);
    return (ok ? n : 0) + 1;
}

} // namespace vesk
